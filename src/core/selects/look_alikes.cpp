/*
 * Folds a group of similar shots into set-ups of repeated takes and turns each found group into
 * what the look-alikes view shows. Everything is passed around as positions in the search index:
 * setups orders them by shot time, gathers them around each set-up's opening shot, then ranks each
 * set-up so that its front is the best take. lookAlikeGroup relies on that front for its hits,
 * repeats and times. foundGroups applies this to each loaded group of the project, and lookAlikes
 * runs it as a command of its own.
 */
#include "core/selects/look_alikes.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/coverage/found_groups.h"
#include "core/search/ranking_options.h"
#include "core/search/search_index.h"
#include "core/search/takes.h"
#include "core/selects/shots_between.h"
#include "core/studio/command_runner.h"

namespace tarnix {

namespace {

// The stable sort keeps positions with equal times in the order they were given.
void sortByShotTime(const SearchIndex& index, std::vector<std::size_t>& positions) {
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return shotTime(index, a) < shotTime(index, b); });
}

} // namespace

// The ranking gets no knowledge of cut-offs or restarts from here: both stay empty, and the shake
// comes from the "motion" value.
TakeTraits takeTraits(const SearchIndex& index, std::size_t position) {
    const IndexEntry& entry = index.entry(position);
    return TakeTraits{.sharpness = entry.number("sharpness"),
                      .shake = entry.number("motion"),
                      .luma = entry.number("luma"),
                      .face = entry.number("face_size"),
                      .cutOff = std::nullopt,
                      .restarts = std::nullopt,
                      .recordedAt = shotTime(index, position),
                      .length = entry.shot.range.end - entry.shot.range.start};
}

std::vector<std::vector<std::size_t>> setups(const SearchIndex& index, const std::vector<std::size_t>& positions) {
    const RankingOptions options;
    std::vector<std::size_t> sorted = positions;
    sortByShotTime(index, sorted);
    std::vector<std::vector<std::size_t>> found;
    std::vector<double> opened;
    for (const std::size_t position : sorted) {
        const double time = shotTime(index, position);
        std::optional<std::size_t> joins;
        // Set-ups open in time order: once one lies outside the window, all
        // earlier ones do too.
        for (std::size_t k = found.size(); k-- > 0;) {
            // The age is measured from the opening shot, not the latest take, so a set-up cannot
            // stretch past the window. If the window were 60, a shot at 100 would be compared with
            // a set-up opened at 50, and one opened at 0 would end the search.
            if (time - opened[k] > options.takeWindow) break;
            // The front is still the opening shot here, as ranking waits until every position is
            // placed.
            if (meanSimilarity(index, found[k].front(), position) >= options.takeSimilarity) {
                joins = k;
                break;
            }
        }
        if (joins) {
            found[*joins].push_back(position);
        } else {
            found.push_back({position});
            opened.push_back(time);
        }
    }
    for (std::vector<std::size_t>& setup : found) {
        if (setup.size() < 2) continue;
        std::vector<TakeTraits> traits;
        for (const std::size_t position : setup) traits.push_back(takeTraits(index, position));
        std::vector<std::size_t> ranked;
        // A rank's index is a place in traits, which runs parallel to the set-up, so it is mapped
        // back to an index position before the set-up is replaced.
        for (const TakeRanking::Ranked& take : TakeRanking::rank(traits))
            ranked.push_back(setup[static_cast<std::size_t>(take.index)]);
        setup = std::move(ranked);
    }
    return found;
}

// The group needs at least one member, as its first is taken for the typical shot.
LookAlikeGroup lookAlikeGroup(const SearchIndex& index, const Moment& moment, const FoundGroup& group) {
    std::vector<std::vector<std::size_t>> folded = setups(index, group.members);
    // Ranking may have changed the fronts, so the set-ups are ordered again by best take: those
    // opened at 10 and 20 with best takes at 40 and 30 swap places.
    std::stable_sort(folded.begin(), folded.end(), [&](const auto& a, const auto& b) {
        return shotTime(index, a.front()) < shotTime(index, b.front());
    });
    const std::size_t typical = group.members.front();
    std::size_t representative = typical;
    for (const std::vector<std::size_t>& setup : folded)
        if (std::find(setup.begin(), setup.end(), typical) != setup.end()) {
            representative = setup.front();
            break;
        }
    LookAlikeGroup found;
    found.name = moment.name;
    found.best = index.entry(representative).shot.id;
    found.shots = static_cast<std::int64_t>(group.members.size());
    for (const std::vector<std::size_t>& setup : folded) {
        const std::vector<std::size_t> takes(setup.begin() + 1, setup.end());
        found.results.push_back(entryResult(index, setup.front(), {}, takes, 0));
        for (const std::size_t take : takes) found.repeats.push_back(index.entry(take).shot.id);
        const IndexEntry& first = index.entry(setup.front());
        // Undated clips add no time, so times can be shorter than results and the two must not be
        // paired by place.
        if (first.clip.recordedAt)
            found.times.push_back(Date{first.clip.recordedAt->secondsSince1970 + first.shot.range.start});
    }
    return found;
}

std::vector<LookAlikeGroup> foundGroups(Studio& studio, ProjectID project) {
    return runCommand(studio, "found_groups", std::nullopt, [&] {
        std::vector<LookAlikeGroup> groups;
        for (const FoundMoment& found : loadFoundGroups(studio, project))
            groups.push_back(lookAlikeGroup(searchIndex(studio), found.moment, found.group));
        return groups;
    });
}

std::vector<LookAlikeGroup> lookAlikes(Studio& studio, ProjectID project) {
    return runCommand(studio, "look_alikes", std::nullopt, [&] { return foundGroups(studio, project); });
}

} // namespace tarnix
