/*
 * Chooses the best shots of each part of a project's day. Entries that pass isBestCandidate are
 * grouped by part, and the takes within a part are folded into set-ups, each represented by its
 * first shot. BestOfDay picks among these candidates, whose ids are index positions, so a pick
 * leads straight back to its entry and its set-up. The command bestOfDay prepares the index, the
 * reject suggestions and the appeal scores, then hands one copy of the index to bestParts.
 */
#include "core/selects/best_of_day.h"

#include <algorithm>
#include <unordered_map>

#include "core/coverage/shot_grouping.h"
#include "core/search/attribute_values.h"
#include "core/search/index_loader.h"
#include "core/search/query_vector_commands.h"
#include "core/search/ranking_options.h"
#include "core/search/reject_candidates.h"
#include "core/search/search_index.h"
#include "core/search/takes.h"
#include "core/selects/look_alikes.h"
#include "core/selects/shots_between.h"
#include "core/studio/command_runner.h"

namespace tarnix {

namespace {

// A position past the end has no score, so an empty list of scores is allowed and leaves every
// candidate without appeal.
std::optional<float> scoreAt(const std::vector<SearchIndex::ShotScore>& scores, std::size_t position) {
    if (position >= scores.size()) return std::nullopt;
    return scores[position].score;
}

} // namespace

bool isBestCandidate(const SearchIndex& index, std::size_t position, ProjectID project) {
    const AttributeValues& values = index.values(position);
    const IndexEntry& entry = values.entry;
    // The chapter test is a promise to entriesByPart, which reads the chapter without checking it.
    return entry.clip.projectID == project && entry.clip.kind == MediaKind::video && !entry.shot.rejected &&
           !entry.clip.excluded && !values.suggestion && values.chapter && !looksLikeCard(index, position);
}

std::map<std::string, std::vector<std::size_t>> entriesByPart(const SearchIndex& index,
                                                              const std::vector<std::size_t>& positions) {
    std::map<std::string, std::vector<std::size_t>> parts;
    for (const std::size_t position : positions) parts[*index.values(position).chapter].push_back(position);
    return parts;
}

std::vector<BestPart> bestParts(const SearchIndex& index, ProjectID project, std::int64_t count,
                                const BestOfDay::Weights& weights, const std::vector<SearchIndex::ShotScore>& scores) {
    std::vector<std::size_t> eligible;
    for (std::size_t i = 0; i < index.size(); ++i)
        if (isBestCandidate(index, i, project)) eligible.push_back(i);
    std::vector<BestCandidate> candidates;
    std::unordered_map<std::size_t, std::vector<std::size_t>> setupOf;
    // Takes are folded within a part only: shots of two parts are never
    // takes of one another.
    for (const auto& [part, positions] : entriesByPart(index, eligible))
        for (std::vector<std::size_t>& setup : setups(index, positions)) {
            // The first shot stands for the whole set-up: its traits and its appeal are the ones
            // judged, and its position becomes the id that comes back in a pick.
            const std::size_t first = setup.front();
            const std::optional<float> appeal = scoreAt(scores, first);
            candidates.push_back({.id = static_cast<std::int64_t>(first),
                                  .chapter = part,
                                  .takes = static_cast<std::int64_t>(setup.size()),
                                  .traits = takeTraits(index, first),
                                  .appeal = appeal ? std::optional<double>(*appeal) : std::nullopt});
            // Moved last, as the size and the first position are read from the set-up above.
            setupOf[first] = std::move(setup);
        }
    const auto picks =
        BestOfDay::pick(candidates, std::max<std::int64_t>(count, 1), weights, [&](std::int64_t a, std::int64_t b) {
            return meanSimilarity(index, static_cast<std::size_t>(a), static_cast<std::size_t>(b));
        });
    std::vector<BestPart> parts;
    const auto chapters = index.chapters().find(project);
    if (chapters == index.chapters().end()) return parts;
    // The parts follow the index's chapters, not the picks, which are looked up by key. A part
    // without picks is left out rather than shown empty.
    for (const Chapter& chapter : chapters->second) {
        const auto chosen = picks.find(chapter.key);
        if (chosen == picks.end() || chosen->second.empty()) continue;
        BestPart& part = parts.emplace_back(BestPart{chapter, {}});
        for (const BestOfDay::Pick& pick : chosen->second) {
            const auto position = static_cast<std::size_t>(pick.id);
            const AttributeValues& values = index.values(position);
            std::vector<std::string> why = pick.reasons;
            const std::vector<std::string> words = allValueNames(values);
            // At most the first two value words follow the pick's own reasons, and the camera
            // comes after them, its label before its model.
            why.insert(why.end(), words.begin(),
                       words.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, words.size())));
            const Clip& clip = values.entry.clip;
            if (clip.cameraLabel)
                why.push_back(*clip.cameraLabel);
            else if (clip.cameraModel)
                why.push_back(*clip.cameraModel);
            const std::vector<std::size_t>& setup = setupOf.at(position);
            // The pick leads its set-up, so the rest are its other takes: a set-up of 4, 9 and 12
            // gives a hit on 4 with 9 and 12 behind it. A missing score becomes 0 here, though it
            // was passed to the picking as absent.
            part.picks.push_back(entryResult(index, position, std::move(why), {setup.begin() + 1, setup.end()},
                                             scoreAt(scores, position).value_or(0)));
        }
    }
    return parts;
}

std::vector<BestPart> bestOfDay(Studio& studio, ProjectID project, std::int64_t count,
                                const BestOfDay::Weights& weights) {
    return runCommand(studio, "best_of_day", std::nullopt, [&] {
        ensureIndexLoaded(studio, project);
        rejectSuggestions(studio, {project});
        const RankingOptions options = RankingOptions::production();
        const std::vector<float> query =
            queryVector(studio, BestOfDay::appealPrompt, {std::string(BestOfDay::unappealPrompt)}, "auto");
        // Copied once the loading, suggestions and query are done. Scores are matched to entries
        // by position alone, so both must come from this same copy.
        const SearchIndex snapshot = searchIndex(studio);
        return bestParts(snapshot, project, count, weights, snapshot.shotScores(query, options));
    });
}

} // namespace tarnix
