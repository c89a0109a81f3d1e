#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/shot.h"
#include "domain/footage/transcript.h"
#include "domain/people/voice.h"
#include "domain/time/time_range.h"

namespace tarnix {

// One transcript segment placed in a project's running transcript.
struct SpokenLine {
    ClipID clip;
    std::optional<ShotID> shot; // the shot the line starts in
    TimeRange range; // seconds of the clip
    std::optional<Date> at; // wall-clock start, when the clip has a recording date
    std::string text;
    std::vector<TranscriptWord> words;
    std::optional<std::string> speaker;
    std::optional<std::string> speakerKey; // present exactly when speaker is
    bool dimmed = false; // in a rejected shot or a false start
    std::vector<ClipID> alsoOn; // other clips that heard the same line

    bool operator==(const SpokenLine&) const = default;
};

// Lines said without a long silence between them.
struct SpokenPassage {
    std::optional<Date> start;
    std::optional<Date> end;
    std::vector<std::string> speakers; // most lines first, then by name
    std::vector<SpokenLine> lines; // never empty

    bool operator==(const SpokenPassage&) const = default;
};

// Everything said in a project as one transcript, in the order it was said.
namespace Spoken {

inline constexpr double passageGap = 120; // seconds of silence that end a passage
inline constexpr double echoWindow = 15; // how far back a line looks for its copy on another camera
inline constexpr double echoOverlap = 0.6; // share of common words that makes two lines one

// Dated speech first in wall-clock order, then each undated clip by id in
// clip time. A line another camera heard within the echo window folds into
// the first copy; clips missing from `clips` and blank segments are left out.
std::vector<SpokenPassage> lines(const std::vector<TranscriptSegment>& segments, const std::vector<Clip>& clips,
                                 const std::unordered_map<ClipID, std::vector<Shot>>& shots,
                                 const std::unordered_map<ClipID, std::vector<VoicedTurn>>& voices,
                                 const std::unordered_set<ShotID>& falseStarts);

// The lower-cased runs of letters, numbers and "'" in the text.
std::set<std::string> words(std::string_view text);

// The voice of the single turn that overlaps the stretch longest; the first
// listed wins a tie.
std::optional<Voice> voice(const std::vector<VoicedTurn>& turns, double start, double end);

// Rank 0 and wall-clock seconds for dated clips; the clip's rank among the
// undated ones and clip seconds otherwise.
std::pair<std::int64_t, double> sortKey(const TranscriptSegment& segment,
                                        const std::unordered_map<ClipID, const Clip*>& clips,
                                        const std::unordered_map<ClipID, std::int64_t>& undatedRanks);

// Appends the gathered lines as one passage and empties them.
void closePassage(std::vector<SpokenLine>& current, std::vector<SpokenPassage>& passages);

} // namespace Spoken

} // namespace tarnix

template <>
struct std::hash<tarnix::SpokenLine> {
    std::size_t operator()(const tarnix::SpokenLine& line) const noexcept;
};
template <>
struct std::hash<tarnix::SpokenPassage> {
    std::size_t operator()(const tarnix::SpokenPassage& passage) const noexcept;
};
