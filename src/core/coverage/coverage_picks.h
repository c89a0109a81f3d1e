#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/coverage/coverage_options.h"
#include "core/people/speakers_commands.h"
#include "core/search/search_index.h"
#include "domain/base/id.h"
#include "domain/coverage/moment.h"
#include "domain/coverage/moment_coverage.h"
#include "domain/editorial/select_edges.h"
#include "domain/footage/clip.h"
#include "domain/footage/shot.h"
#include "domain/people/voice.h"
#include "domain/search/shot_result.h"
#include "domain/time/time_range.h"

namespace tarnix {

// A pick's parts joined as its why line.
std::string whyLine(const std::vector<std::string>& parts);

// What a camera is counted as: label, else model, else nothing; lower case.
std::string cameraName(const Clip& clip);
// What a pick names its camera by: label, else model, else the file name.
std::string cameraText(const Clip& clip);

// The key with the highest count, the first by byte order on a tie; none
// for no keys.
std::optional<std::pair<std::string, std::int64_t>> mostFrequentKey(const std::map<std::string, std::int64_t>& counts);

// The part of the day most of the positions' shots fall in, when it holds
// at least four fifths of `total` (which may count shots without a place
// in the index).
std::optional<std::string> sharedChapter(const SearchIndex& index, const std::vector<std::size_t>& positions,
                                         std::size_t total);

// A stretch of at most `longest` seconds inside the shot that the keyframe
// divides as it divides the shot; the whole shot when it is no longer.
TimeRange keyframeWindow(const Shot& shot, double longest);

// The row of a found group, made from its members (positions in the index,
// in the group's order) without a search: one pick a setup, the longer and
// sharper take of a setup standing for it.
MomentCoverage coveragePicks(const SearchIndex& index, const Moment& moment, const std::vector<std::size_t>& members,
                             const CoverageOptions& options);

// The in and out of a pick from its shot's centre frames: clear of whip
// pans, on settled pictures, around the anchor.
std::pair<double, double> selectEdges(const SearchIndex& index, std::size_t position,
                                      std::optional<std::pair<double, double>> proposal,
                                      const SelectEdges::Options& options, double anchor);

// The in and out of the line said at the hit time (else the first one said
// in the span), padded; none when the clip's transcript holds no such line.
std::optional<TimeRange> utteranceRange(const SearchIndex& index, const Clip& clip,
                                        const std::optional<SelectEdges::Options>& edges, double hitTime,
                                        double spanStart, double spanEnd);

// The shot's sharpness; none without a measure.
std::optional<double> entrySharpness(const SearchIndex& index, std::size_t position);
// 0 for a hit outside the index or without a measure.
double hitSharpness(const SearchIndex& index, const ShotResult& hit,
                    const std::unordered_map<ShotID, std::size_t>& positions);
// Sharpest first; equally sharp hits keep their order.
void sortBySharpness(const SearchIndex& index, std::vector<ShotResult>& hits,
                     const std::unordered_map<ShotID, std::size_t>& positions);

// The voice heard longest in start..end of the clip, the smaller key on a
// tie; none when no turn overlaps it.
std::optional<Voice> mainVoice(ClipID clip, const ProjectVoices& voices, double start, double end);

} // namespace tarnix
