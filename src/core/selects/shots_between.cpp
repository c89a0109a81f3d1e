/*
 * Builds the hits the explore views show and finds the shots recorded within a time window. The
 * work is done on index positions first: positionsBetween filters them, orders them and drops
 * doubles, and shotsBetween turns what is left into hits through entryResult. shotResult uses the
 * same builder for a single shot, with the store as its fallback.
 */
#include "core/selects/shots_between.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/search/attribute_values.h"
#include "core/search/index_loader.h"
#include "core/search/search_index.h"
#include "core/selects/day_view.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "store/clips.h"
#include "store/shots.h"

namespace tarnix {

ShotResult entryResult(const SearchIndex& index, std::size_t position, std::vector<std::string> why,
                       const std::vector<std::size_t>& takes, float score) {
    const AttributeValues& values = index.values(position);
    const IndexEntry& entry = values.entry;
    std::vector<ShotResult> folded;
    folded.reserve(takes.size());
    // The takes are built with no takes of their own, so the recursion ends one level down.
    for (const std::size_t take : takes) folded.push_back(entryResult(index, take, {}, {}, 0));
    ShotResult result(entry.shot, entry.clip, score, entry.shot.keyframe, std::nullopt, std::move(why),
                      allValueNames(values), entry.annotated, std::move(folded));
    result.seen = entry.seen;
    return result;
}

std::vector<std::size_t> positionsBetween(const SearchIndex& index, ProjectID project, Date from, Date to,
                                          const std::optional<std::string>& camera) {
    const double opens = std::min(from.secondsSince1970, to.secondsSince1970);
    const double closes = std::max(from.secondsSince1970, to.secondsSince1970);
    std::vector<std::pair<std::size_t, double>> met;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const IndexEntry& entry = index.entry(i);
        const Clip& clip = entry.clip;
        if (clip.projectID != project || entry.shot.rejected || clip.excluded || clip.kind == MediaKind::photo ||
            !clip.recordedAt)
            continue;
        // The comparison uses the lane name, so clips without a camera label or model can still be
        // asked for as "Sound" or "Camera".
        if (camera && laneName(clip) != *camera) continue;
        const double begins = clip.recordedAt->secondsSince1970 + entry.shot.range.start;
        const double ends = clip.recordedAt->secondsSince1970 + entry.shot.range.end;
        // Both edges count: a clip recorded at 1000 with a shot from 5 to 9 covers 1005 to 1009,
        // which meets a window opening at 1009 but not one opening at 1010.
        if (ends >= opens && begins <= closes) met.emplace_back(i, begins);
    }
    // Equal starts stay in index order, which decides below which of two doubles is kept.
    std::stable_sort(met.begin(), met.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // One file imported twice gives two clips with equal file keys: its
    // shots are listed once, from the earlier entry.
    std::set<std::pair<std::string, double>> listed;
    std::vector<std::size_t> positions;
    for (const auto& [position, begins] : met) {
        const IndexEntry& entry = index.entry(position);
        // The range start is part of the key so that different shots of one file all stay. An
        // entry without a file key is never treated as a double.
        if (const std::optional<std::string> key = entry.fileKey())
            if (!listed.emplace(*key, entry.shot.range.start).second) continue;
        positions.push_back(position);
    }
    return positions;
}

std::vector<ShotResult> shotsBetween(Studio& studio, ProjectID project, Date from, Date to,
                                     const std::optional<std::string>& camera) {
    return runCommand(studio, "shots_between", std::nullopt, [&] {
        // This has to come first, as positionsBetween sees only what the index already holds.
        ensureIndexLoaded(studio, project);
        std::vector<ShotResult> results;
        for (const std::size_t position : positionsBetween(searchIndex(studio), project, from, to, camera))
            results.push_back(entryResult(searchIndex(studio), position, {}, {}, 0));
        return results;
    });
}

std::optional<ShotResult> shotResult(Studio& studio, ShotID id) {
    for (std::size_t i = 0; i < searchIndex(studio).size(); ++i)
        if (searchIndex(studio).entry(i).shot.id == id) return entryResult(searchIndex(studio), i, {}, {}, 0);
    const std::optional<Shot> found = shot(*studio.store, id);
    if (!found) return std::nullopt;
    std::optional<Clip> owner = clip(*studio.store, found->clipID);
    if (!owner) return std::nullopt;
    // Without an index entry there are no value names to label the hit with, and it counts as not
    // annotated.
    return ShotResult(*found, std::move(*owner), 0, found->keyframe, std::nullopt, {}, {}, false, {});
}

} // namespace tarnix
