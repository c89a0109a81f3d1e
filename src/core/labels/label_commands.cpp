/*
 * Changes the label vocabulary in the store and keeps the shots' labels in step with it. Each edit
 * runs as a command around changeVocabulary(), which compares the scope's packs and rows before
 * and after the write, and on a difference drops the caches, relabels the scope's shots and
 * registers one undo step. The relabelling goes through refreshAttributes(), so it is a command
 * nested in the edit's own. labeler() and allEntries() fill the caches again when next asked.
 */
#include "core/labels/label_commands.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "core/indexing/indexer.h"
#include "core/indexing/shot_labelling.h"
#include "core/labels/label_state.h"
#include "core/search/index_loader.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "core/studio/studio_error.h"
#include "core/studio/undo.h"
#include "domain/labels/label_pack.h"
#include "media/embed/embedder.h"
#include "store/index_entries.h"
#include "store/labels.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

LabelVocabulary ownVocabulary(StudioStore& store, std::optional<ProjectID> scope) {
    std::set<std::string> packs = labelPacks(store, scope);
    return LabelVocabulary{std::move(packs), labels(store, scope)};
}

// Undo and redo both come here: the scope's packs and rows are replaced as a whole by a snapshot,
// then its shots are labelled again. No undo step is registered on this path.
void restoreVocabulary(Studio& studio, std::optional<ProjectID> scope, const LabelVocabulary& vocabulary) {
    replaceLabelSetup(*studio.store, vocabulary.packs, vocabulary.rows, scope);
    refreshAttributes(studio, scope);
}

// The change runs inside the caller's "set_vocabulary" command.
void changeVocabulary(Studio& studio, std::optional<ProjectID> scope, const std::string& undoName,
                      const std::function<void()>& change) {
    LabelVocabulary before = ownVocabulary(*studio.store, scope);
    change();
    LabelVocabulary after = ownVocabulary(*studio.store, scope);
    // The store is read on both sides of the change, so a write that alters nothing, such as
    // choosing the packs already chosen, ends without relabelling or an undo step.
    if (before == after) return;
    studio.labels.labelCaches.labelers.clear();
    studio.labels.labelCaches.entries.reset();
    refreshAttributes(studio, scope);
    // Both closures own a full snapshot of the scope, so undoing does not depend on how the change
    // was made. They hold the studio by reference and must not outlive it.
    registerUndo(studio,
                 UndoStep{undoName,
                          [&studio, scope, before = std::move(before)] { restoreVocabulary(studio, scope, before); },
                          [&studio, scope, after = std::move(after)] { restoreVocabulary(studio, scope, after); },
                          {},
                          {}});
}

std::string labelDetail(const std::string& attribute, const std::string& value) { return attribute + ":" + value; }

std::int64_t relabel(Studio& studio, const std::vector<ProjectID>& projects, bool forced) {
    const std::int64_t count = relabelShots(studio.indexer, indexEntries(*studio.store, projects), forced);
    if (count > 0) {
        invalidateIndex(studio);
    }
    return count;
}

std::vector<ProjectID> allProjectIDs(StudioStore& store) {
    std::vector<ProjectID> ids;
    for (const Project& project : projects(store)) ids.push_back(project.id);
    return ids;
}

} // namespace

LabelVocabulary vocabulary(Studio& studio, std::optional<ProjectID> scope) {
    return ownVocabulary(*studio.store, scope);
}

LabelVocabulary activeVocabulary(Studio& studio, std::optional<ProjectID> scope) {
    ActiveLabels active = activeLabels(*studio.store, scope);
    return LabelVocabulary{std::move(active.packs), std::move(active.labels)};
}

bool askedPacks(Studio& studio) { return askedPacks(*studio.store); }

void markAskedPacks(Studio& studio) { markAskedPacks(*studio.store); }

void setLabelPacks(Studio& studio, const std::set<std::string>& packs, std::optional<ProjectID> scope) {
    std::string detail;
    for (const std::string& pack : packs) detail += (detail.empty() ? "" : "+") + pack;
    // Only ids of optional packs reach the store, while the command's detail keeps every id asked
    // for: asking for "core" alone records "core" and stores an empty set.
    std::set<std::string> known;
    for (const std::string& pack : packs)
        if (std::any_of(LabelPack::optional().begin(), LabelPack::optional().end(),
                        [&](const LabelPack& builtIn) { return builtIn.id == pack; }))
            known.insert(pack);
    runCommand(studio, "set_vocabulary", detail, [&] {
        changeVocabulary(studio, scope, "Label Packs", [&] { setLabelPacks(*studio.store, known, scope); });
    });
}

LabelDefinition addLabel(Studio& studio, const std::string& attribute, const std::string& value,
                         const std::string& prompt, std::optional<float> threshold, std::optional<ProjectID> scope) {
    LabelDefinition label;
    label.attribute = attribute;
    label.value = value;
    label.prompt = prompt;
    label.threshold = threshold;
    if (!label.isComplete()) throw StudioError(StudioError::Case::incompleteLabel);
    // Checked against the vocabulary in force, so a project's label may not repeat a studio-wide
    // one either.
    if (activeVocabulary(studio, scope).claims(value, attribute)) throw StudioError(StudioError::Case::duplicateLabel);
    return runCommand(studio, "set_vocabulary", labelDetail(attribute, value), [&] {
        LabelDefinition stored;
        changeVocabulary(studio, scope, "Add Label",
                         [&] { stored = insertLabel(*studio.store, label, std::nullopt, scope); });
        return stored;
    });
}

// The scope must be the one that owns the label. The store updates the row without being told the
// scope, but the snapshots are read for it, so another scope would show no difference and leave
// the edit without relabelling or undo.
void editLabel(Studio& studio, const LabelDefinition& label, std::optional<ProjectID> scope) {
    if (!label.isComplete()) throw StudioError(StudioError::Case::incompleteLabel);
    runCommand(studio, "set_vocabulary", labelDetail(label.attribute, label.value),
               [&] { changeVocabulary(studio, scope, "Edit Label", [&] { updateLabel(*studio.store, label); }); });
}

void deleteLabel(Studio& studio, const LabelDefinition& label, std::optional<ProjectID> scope) {
    if (!label.id || label.pack) return;
    runCommand(studio, "set_vocabulary", labelDetail(label.attribute, label.value), [&] {
        changeVocabulary(studio, scope, "Delete Label", [&] { deleteLabel(*studio.store, *label.id); });
    });
}

void setVocabulary(Studio& studio, const std::string& attribute, const std::string& value, bool enabled,
                   std::optional<float> threshold, std::optional<ProjectID> scope) {
    runCommand(studio, "set_vocabulary", labelDetail(attribute, value), [&] {
        changeVocabulary(studio, scope, enabled ? "Enable Label" : "Disable Label",
                         [&] { setPackLabelTuning(*studio.store, attribute, value, threshold, enabled, scope); });
    });
}

std::int64_t refreshAttributes(Studio& studio, std::optional<ProjectID> scope, bool forced) {
    // A project's command carries "force" or no detail; a studio-wide one says "studio" whether
    // forced or not. Without a scope every project is relabelled, as the studio-wide rows count in
    // each project's vocabulary.
    if (scope)
        return runCommand(studio, "refresh_attributes", forced ? std::optional<std::string>("force") : std::nullopt,
                          [&] { return reloadProjectAttributes(studio, *scope, forced); });
    return runCommand(studio, "refresh_attributes", std::string("studio"),
                      [&] { return reloadAllAttributes(studio, forced); });
}

std::int64_t refreshProjectAttributes(Studio& studio, ProjectID project, bool force) {
    return refreshAttributes(studio, project, force);
}

std::int64_t reloadProjectAttributes(Studio& studio, ProjectID project, bool forced) {
    return relabel(studio, {project}, forced);
}

std::int64_t reloadAllAttributes(Studio& studio, bool forced) {
    return relabel(studio, allProjectIDs(*studio.store), forced);
}

std::shared_ptr<const ShotLabeler> labeler(Studio& studio, std::optional<ProjectID> scope) {
    const LabelVocabulary inForce = activeVocabulary(studio, scope);
    // The first request for a scope puts an empty pointer here. If building throws, the pointer
    // stays as it was, and the next call tries again.
    std::shared_ptr<const ShotLabeler>& kept = studio.labels.labelCaches.labelers[scope];
    // Compared by value on each call, so a kept labeler is not handed out for a vocabulary that
    // has since changed.
    if (kept && kept->vocabulary == inForce) return kept;
    // Built on the main thread: the commands that ask run there and wait
    // for the answer, and embedding a vocabulary's prompts takes a moment.
    auto built = std::make_shared<const ShotLabeler>(ShotLabeler::make(inForce, *studio.adapters.embedder));
    kept = built;
    return built;
}

// The reference points into the cache: a later call may refill it, and a vocabulary change empties
// it, so entries must not be held across either. While the index stays stale, each call reads the
// store again.
const std::vector<IndexEntry>& allEntries(Studio& studio) {
    std::optional<std::vector<IndexEntry>>& kept = studio.labels.labelCaches.entries;
    if (!kept || indexLoader(studio).stale) kept = indexEntries(*studio.store, allProjectIDs(*studio.store));
    return *kept;
}

} // namespace tarnix
