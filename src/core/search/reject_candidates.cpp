/*
 * Works out which shots of a project to suggest for rejection and stores the reason beside each
 * index entry. computeSuggestions only reads: it groups shots into takes, gathers their
 * measurements and words, and returns an answer keyed by index position. applySuggestions writes
 * that answer once it has checked that the positions still hold the same shots, and marks the
 * projects as answered so that later computations skip them. The free functions at the end run the
 * two back to back and then drop the search caches.
 */
#include "core/search/reject_candidates.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "core/search/index_loader.h"
#include "core/search/search_index.h"
#include "core/search/search_state.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "domain/numeric/unit_vector.h"

namespace tarnix {

namespace {

// Undated clips start this many seconds apart per clip id, so that their
// shots keep their order and are never taken for takes of one set-up.
constexpr double undatedSpacing = 1'000'000'000;
// A word that starts this much before a shot still belongs to it.
constexpr double wordLead = 0.05;

// Union-find over positions whose roots keep the earliest member above.
struct Groups {
    std::vector<std::size_t> parent;

    explicit Groups(std::size_t size) : parent(size) { std::iota(parent.begin(), parent.end(), 0); }
    std::size_t root(std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    // Joining two members of one group points a root at itself, which changes nothing.
    void join(std::size_t i, std::size_t k) { parent[root(k)] = root(i); }
};

} // namespace

SearchIndex::SuggestionAnswer SearchIndex::computeSuggestions(const std::unordered_set<ProjectID>& projects,
                                                              const RejectCuts& cuts,
                                                              const RankingOptions& options) const {
    SuggestionAnswer answer;
    for (const ProjectID project : projects)
        if (!suggestedProjects_.contains(project)) answer.projects.insert(project);
    if (answer.projects.empty()) return answer;

    std::unordered_map<ProjectID, std::vector<std::size_t>> byProject;
    for (std::size_t i = 0; i < size(); ++i) {
        const IndexEntry& shot = entry(i);
        if (!answer.projects.contains(shot.clip.projectID)) continue;
        // members and shots run in parallel, so that applySuggestions can tell whether each
        // position still holds the shot it held here.
        answer.members.push_back(i);
        answer.shots.push_back(shot.shot.id);
        byProject[shot.clip.projectID].push_back(i);
    }

    for (const auto& [project, members] : byProject) {
        // Sized to the whole index so that an index position addresses it directly; only this
        // project's members are filled in and read.
        std::vector<double> startOf(size());
        for (const std::size_t i : members) {
            const Clip& clip = entry(i).clip;
            const double base =
                clip.recordedAt ? clip.recordedAt->secondsSince1970 : static_cast<double>(clip.id.raw) * undatedSpacing;
            startOf[i] = base + entry(i).shot.range.start;
        }
        std::vector<std::size_t> order = members;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return startOf[a] < startOf[b]; });

        Groups groups(order.size());
        // The sort by start lets the inner loop stop at the first shot beyond the window. Groups
        // chain: with a window of 600, shots at 0, 500 and 1000 seconds end in one group if
        // neighbours are similar, though the outer two are never compared.
        for (std::size_t i = 0; i < order.size(); ++i) {
            for (std::size_t k = i + 1; k < order.size(); ++k) {
                if (startOf[order[k]] - startOf[order[i]] > options.takeWindow) break;
                // Skips the pair rather than ending the loop, since a video may still follow
                // within the window.
                if (entry(order[i]).clip.kind != MediaKind::video || entry(order[k]).clip.kind != MediaKind::video)
                    continue;
                if (dot(meanRow(order[i]), meanRow(order[k]), dim) >= options.takeSimilarity) groups.join(i, k);
            }
        }
        // From here takes and traits use positions in order, not in the index; order[position]
        // turns them back when the reasons are stored.
        std::map<std::size_t, std::vector<std::size_t>> byRoot;
        for (std::size_t i = 0; i < order.size(); ++i) byRoot[groups.root(i)].push_back(i);
        std::vector<std::vector<std::size_t>> takes;
        for (auto& [root, group] : byRoot)
            if (group.size() >= 2) takes.push_back(std::move(group));

        std::vector<RejectTraits> traits;
        traits.reserve(order.size());
        for (const std::size_t i : order) {
            const IndexEntry& shot = entry(i);
            const auto spoken = transcripts_.find(shot.clip.id);
            // A word belongs by its start alone. With a cut at 14 seconds, a word starting at
            // 13.96 counts for the shot before the cut and, through wordLead, for the shot after
            // it.
            std::vector<std::string> words;
            if (spoken != transcripts_.end())
                for (const TranscriptSegment& segment : spoken->second)
                    for (const TranscriptWord& word : segment.words)
                        if (word.range.start >= shot.shot.range.start - wordLead &&
                            word.range.start < shot.shot.range.end)
                            words.push_back(word.text);
            traits.push_back(RejectTraits{shot.clip.id, shot.clip.kind, shot.clip.duration, shot.shot.range,
                                          shot.number("luma"), shot.number("sharpness"), shot.number("motion"),
                                          spoken != transcripts_.end() && !spoken->second.empty(),
                                          RejectSuggestions::words(words), startOf[i]});
        }
        for (const auto& [position, reason] : RejectSuggestions::suggest(traits, takes, cuts))
            answer.reasons[order[position]] = reason;
    }
    return answer;
}

// Returns false and changes nothing when a position is out of range or holds another shot, so the
// checks all come before editValues.
bool SearchIndex::applySuggestions(const SuggestionAnswer& answer) {
    if (answer.projects.empty()) return true;
    if (answer.members.size() != answer.shots.size()) return false;
    for (std::size_t m = 0; m < answer.members.size(); ++m)
        if (answer.members[m] >= size() || entry(answer.members[m]).shot.id != answer.shots[m]) return false;
    std::vector<AttributeValues>& records = editValues();
    // Old reasons are cleared first, since a shot that no longer has one does not appear in
    // answer.reasons.
    for (const std::size_t member : answer.members) records[member].suggestion.reset();
    for (const auto& [position, reason] : answer.reasons) records[position].suggestion = reason;
    suggestedProjects_.insert(answer.projects.begin(), answer.projects.end());
    return true;
}

// Rejected shots and excluded clips are left out here, at reading time; computeSuggestions tests
// neither flag.
std::vector<Suggestion> SearchIndex::suggestions(ProjectID project) const {
    std::vector<Suggestion> found;
    for (const AttributeValues& values : allValues()) {
        const IndexEntry& shot = values.entry;
        if (shot.clip.projectID == project && !shot.shot.rejected && !shot.clip.excluded && values.suggestion)
            found.push_back(Suggestion{shot.shot, shot.clip, *values.suggestion});
    }
    return found;
}

void rejectSuggestions(Studio& studio, const std::vector<ProjectID>& projects) {
    const SearchIndex::SuggestionAnswer answer = studio.search.index->computeSuggestions(
        {projects.begin(), projects.end()}, RejectCuts{}, RankingOptions::production());
    if (answer.projects.empty()) return;
    studio.search.index->applySuggestions(answer);
    dropSearchCaches(studio);
}

std::vector<Suggestion> suggestedRejects(Studio& studio, ProjectID project, const RejectCuts& cuts) {
    return runCommand(studio, "suggested_rejects", std::nullopt, [&] {
        ensureIndexLoaded(studio, project);
        // Reasons made with the caller's own cuts must not stand in for the default ones. The
        // project is forgotten beforehand, as computeSuggestions skips projects already answered,
        // and again once the list has been read.
        const bool ownCuts = cuts != RejectCuts{};
        if (ownCuts) studio.search.index->forgetSuggestions(project);
        studio.search.index->applySuggestions(
            studio.search.index->computeSuggestions({project}, cuts, RankingOptions::production()));
        dropSearchCaches(studio);
        std::vector<Suggestion> list = studio.search.index->suggestions(project);
        if (ownCuts) {
            studio.search.index->forgetSuggestions(project);
            dropSearchCaches(studio);
        }
        return list;
    });
}

} // namespace tarnix
