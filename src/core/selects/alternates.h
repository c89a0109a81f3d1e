#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/search/ranking_options.h"
#include "core/search/search_index.h"
#include "domain/base/id.h"
#include "domain/editorial/take_ranking.h"
#include "domain/footage/clip.h"
#include "domain/footage/shot.h"
#include "domain/footage/transcript.h"
#include "domain/time/time_range.h"

namespace tarnix {

class Studio;
class SameMoments;

// A passage of another clip that says the same words.
struct SameLine {
    ClipID clip;
    TimeRange range;

    bool operator==(const SameLine&) const = default;
};

// The loaded search index and sync rows as alternates read them, with the
// words the project's clips say, made once for any number of shots of the
// project (an export asks for every select). It holds copies, so it stays
// valid when the studio's index or rows move on.
struct AlternatesSource {
    // Take the project's sync rows into the studio first. Throws the store's
    // error.
    AlternatesSource(const Studio& studio, ProjectID project);

    SearchIndex index;
    std::unordered_map<ShotID, std::size_t> positions;
    std::shared_ptr<const SameMoments> moments;
    // The index keeps passages without their words; these have them.
    std::unordered_map<ClipID, std::vector<TranscriptSegment>> transcripts;
    // Read off the records once, as they lie far apart: each entry's shot
    // time, the entries whose time is a number in time order, and each
    // clip's entries in index order.
    std::vector<double> times;
    std::vector<std::size_t> byTime;
    std::unordered_map<ClipID, std::vector<std::size_t>> clipEntries;
};

// Every other version of the shot in its project, best first: its other
// takes (the known ones, and shots recorded within the take window and
// alike by the take similarity), the same moment on the other cameras of its
// sync group, and the same words said in other clips, each with the in and
// out to use on it, a score and its reasons. The shot itself comes first on
// a tie and is the one marked current. `wanted` is the stretch of the shot
// asked about, its whole length when absent. Of the options only the take
// similarity and window count. Empty when the shot is not in the source,
// whose project must be the clip's.
std::vector<Alternate> alternatesIn(const AlternatesSource& source, const Shot& shot, const Clip& clip,
                                    std::optional<TimeRange> wanted, const std::vector<ShotID>& knownTakes,
                                    const RankingOptions& options);

// "alternates": alternatesIn over the studio's index, which is loaded for
// the shot's project when it does not hold the shot or is stale, and the
// project's sync rows, read anew. A shot or clip with no row, or a shot the
// index does not hold even then, has none. Writes nothing; throws the
// store's error.
std::vector<Alternate> alternates(Studio& studio, ShotID shot, std::optional<TimeRange> wanted,
                                  const std::vector<ShotID>& knownTakes, const RankingOptions& options);

// The select form: the alternates of the select's shot over its in and out,
// with the production options and no known takes; none for a select with
// no row.
std::vector<Alternate> rangeAlternates(Studio& studio, RangeID range);

// The passages of the project's other clips whose words share at least half
// of their three-word runs with what the clip says between in and out
// (which must hold five words or more), widened a little for breath.
std::vector<SameLine> sameLineSegments(const AlternatesSource& source, const Clip& clip, double in, double out);

} // namespace tarnix
