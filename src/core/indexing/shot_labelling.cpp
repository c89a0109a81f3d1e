/*
 * Keeps one labeler per project in the indexer's state and uses it to give shots fresh label
 * attributes. Entries are grouped by project, each project's labeler is fetched once, and the
 * changes are gathered for a single write at the end. Comparing vocabularies decides whether a
 * kept labeler still serves; comparing version stamps decides whether a shot's labels do.
 */
#include "core/indexing/shot_labelling.h"

#include <string>
#include <unordered_map>

#include "store/labels.h"
#include "store/shot_text.h"

namespace tarnix {

std::shared_ptr<const ShotLabeler> labeler(Indexer& indexer, ProjectID project) {
    const ActiveLabels active = activeLabels(*indexer.store, project);
    const LabelVocabulary vocabulary{active.packs, active.labels};
    std::shared_ptr<const ShotLabeler> kept = indexer.withState([&](Indexer::State& state) {
        const auto found = state.labelers.find(project);
        return found == state.labelers.end() ? nullptr : found->second;
    });
    // The shared pointer keeps this labeler alive for its user even if another thread replaces the
    // kept one meanwhile.
    if (kept && kept->vocabulary == vocabulary) return kept;
    // Built outside the lock: embedding every prompt is slow, and two lanes
    // building the same labeller at once only waste a little work.
    auto built = std::make_shared<const ShotLabeler>(ShotLabeler::make(vocabulary, *indexer.embedder));
    indexer.withState([&](Indexer::State& state) { state.labelers[project] = built; });
    return built;
}

std::int64_t relabelShots(Indexer& indexer, const std::vector<IndexEntry>& entries, bool force) {
    std::unordered_map<ProjectID, std::vector<const IndexEntry*>> byProject;
    // The map holds pointers into the caller's entries, which outlive it.
    for (const IndexEntry& entry : entries) byProject[entry.clip.projectID].push_back(&entry);
    std::vector<ShotAttributes> updates;
    for (const auto& [project, projectEntries] : byProject) {
        const std::shared_ptr<const ShotLabeler> labels = labeler(indexer, project);
        const std::string version = labels->version();
        for (const IndexEntry* entry : projectEntries) {
            const auto stamped = entry->text.find("labels_version");
            // A shot without a stamp has not been labelled yet, so it is labelled even without
            // force.
            if (!force && stamped != entry->text.end() && stamped->second == version) continue;
            updates.push_back({entry->shot.id, {}, labels->label(entry->embedding, entry->centreEmbeddings())});
        }
    }
    writeAttributesOfShots(*indexer.store, updates);
    return static_cast<std::int64_t>(updates.size());
}

} // namespace tarnix
