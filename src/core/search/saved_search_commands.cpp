/*
 * Checks a request against the rules for names and queries, then changes the stored list inside a
 * command, registers the inverse as an undo step and tells the listener. The checks come before
 * the command, so a refusal leaves no run, no step and no notification. The undo and redo closures
 * hold the store and copies of the values they need, and do not look at the list again.
 */
#include "core/search/saved_search_commands.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "core/search/saved_search_list.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "core/studio/studio_error.h"
#include "core/studio/undo.h"
#include "store/saved_searches.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

// The listener is optional; without one the change is simply not announced.
void savedSearchesChanged(Studio& studio) {
    if (studio.onSavedSearchesChanged) studio.onSavedSearchesChanged();
}

// The list is no part of the search index, so the step's follow-up tells the
// windows about the list instead of marking the index stale. The step lives
// in the studio's own undo manager, so the studio outlives it.
void registerListStep(Studio& studio, std::string actionName, std::function<void()> undo, std::function<void()> redo) {
    // One follow-up serves both directions, as a listener has to read the list again after an undo
    // just as after a redo.
    const auto changed = [&studio] { savedSearchesChanged(studio); };
    registerUndo(studio, UndoStep{std::move(actionName), std::move(undo), std::move(redo), changed, changed});
}

// Callers go on with the returned text, so the name that is compared, stored and logged is the
// same trimmed one.
std::string checkedName(std::string_view name) {
    std::string trimmed = trimmedSavedSearchText(name);
    if (trimmed.empty()) throw StudioError(StudioError::Case::savedSearchNeedsName);
    return trimmed;
}

// Uniqueness rests on this check alone: the database compares names
// byte for byte.
void checkNameIsFree(Studio& studio, const std::string& name, std::optional<SavedSearchID> renaming) {
    const std::vector<SavedSearch> list = savedSearches(*studio.store);
    const bool taken = std::any_of(list.begin(), list.end(), [&](const SavedSearch& search) {
        // For a new search the optional is empty and differs from every id, so the whole list is
        // compared. When renaming, the search's own entry is passed over, which lets "dusk" become
        // "Dusk".
        return search.id != renaming && sameSavedSearchName(search.name, name);
    });
    if (taken) throw StudioError(StudioError::Case::duplicateSavedSearch);
}

// Puts the record back under its old id, position and creation date. The id matters most: other
// steps in the undo list refer to the search by it.
void restore(StudioStore& store, const SavedSearch& search) {
    insertSavedSearch(store, search.name, search.query, search.position, search.id, search.createdAt);
}

} // namespace

std::vector<SavedSearch> savedSearches(Studio& studio) { return savedSearches(*studio.store); }

SavedSearch saveSearch(Studio& studio, std::string_view name, const std::string& query) {
    const std::string trimmed = checkedName(name);
    checkNameIsFree(studio, trimmed, std::nullopt);
    // Trimming serves only this test; the query is stored with its white space.
    if (trimmedSavedSearchText(query).empty()) throw StudioError(StudioError::Case::savedSearchNeedsQuery);
    return runCommand(studio, "save_search", trimmed, [&] {
        // No position and no id are given here, unlike in restore, which passes both.
        const SavedSearch saved =
            insertSavedSearch(*studio.store, trimmed, query, std::nullopt, std::nullopt, Date::now());
        // Redo inserts the saved record again instead of creating a new one, so a later undo finds
        // the same id to delete.
        registerListStep(
            studio, "Save Search", [store = studio.store, id = saved.id] { deleteSavedSearch(*store, id); },
            [store = studio.store, saved] { restore(*store, saved); });
        savedSearchesChanged(studio);
        return saved;
    });
}

void renameSavedSearch(Studio& studio, SavedSearchID id, std::string_view name) {
    const std::string trimmed = checkedName(name);
    checkNameIsFree(studio, trimmed, id);
    runCommand(studio, "rename_saved_search", trimmed, [&] {
        const std::optional<SavedSearch> search = savedSearch(*studio.store, id);
        // This comparison is exact, unlike the check for a free name: a change of capitals alone
        // is still written and can be undone.
        if (!search || search->name == trimmed) return;
        renameSavedSearch(*studio.store, id, trimmed);
        // The old name comes from the record read before the rename; afterwards the store no
        // longer has it.
        registerListStep(
            studio, "Rename Saved Search",
            [store = studio.store, id, old = search->name] { renameSavedSearch(*store, id, old); },
            [store = studio.store, id, trimmed] { renameSavedSearch(*store, id, trimmed); });
        savedSearchesChanged(studio);
    });
}

void removeSavedSearch(Studio& studio, SavedSearchID id) {
    runCommand(studio, "remove_saved_search", std::nullopt, [&] {
        // Read before the deletion, because undo needs the complete record.
        const std::optional<SavedSearch> search = savedSearch(*studio.store, id);
        if (!search) return;
        deleteSavedSearch(*studio.store, id);
        registerListStep(
            studio, "Delete Saved Search", [store = studio.store, removed = *search] { restore(*store, removed); },
            [store = studio.store, id] { deleteSavedSearch(*store, id); });
        savedSearchesChanged(studio);
    });
}

void reorderSavedSearches(Studio& studio, const std::vector<SavedSearchID>& ids, std::int64_t position) {
    runCommand(studio, "reorder_saved_searches", std::nullopt, [&] {
        std::vector<SavedSearchID> current;
        // The order before the move, kept both as input for the new order and as what undo writes
        // back.
        for (const SavedSearch& search : savedSearches(*studio.store)) current.push_back(search.id);
        std::optional<std::vector<SavedSearchID>> next = reorderedSavedSearches(current, ids, position);
        // Nothing moved, so there is no write, no undo step and no notification.
        if (!next) return;
        reorderSavedSearches(*studio.store, *next);
        // Both closures carry a complete order, so neither has to work out the move again or
        // reverse it.
        registerListStep(
            studio, "Reorder Saved Searches",
            [store = studio.store, current] { reorderSavedSearches(*store, current); },
            [store = studio.store, next = *next] { reorderSavedSearches(*store, next); });
        savedSearchesChanged(studio);
    });
}

} // namespace tarnix
