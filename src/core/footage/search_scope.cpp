/*
 * Reads and changes the stored focus and current project, which together decide what a search
 * covers; both setters run as commands and mark the index changed only when the scope may differ.
 */
#include "core/footage/search_scope.h"

#include <string>

#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/project_commands.h"
#include "core/studio/studio.h"
#include "store/focus.h"

namespace tarnix {

// Passing the store selects the store's overload, so this does not call itself.
SearchFocus searchFocus(Studio& studio) { return searchFocus(*studio.store); }

std::optional<ProjectID> currentProject(Studio& studio) { return currentProject(*studio.store); }

SearchScope searchScope(Studio& studio) {
    const SearchFocus stored = searchFocus(*studio.store);
    return SearchScope::focused(stored, currentProject(*studio.store));
}

void setScope(Studio& studio, SearchFocus newFocus) {
    runCommand(studio, "set_scope", std::string(toText(newFocus)), [&] {
        // Leaves only the lambda; the command itself has still been run.
        if (searchFocus(*studio.store) == newFocus) return;
        setSearchFocus(*studio.store, newFocus);
        invalidateIndex(studio);
    });
}

void setCurrentProject(Studio& studio, std::optional<ProjectID> project) {
    runCommand(studio, "set_current_project", std::nullopt, [&] {
        if (project) existingProject(studio, *project);
        const std::optional<ProjectID> current = currentProject(*studio.store);
        // Stands before the equality return, so reopening the current project still updates its
        // time.
        if (project) markOpened(*studio.store, *project, Date::now());
        if (project == current) return;
        setCurrentProject(*studio.store, project);
        // The mark skipped under "everything" is made up by setScope, which invalidates when the
        // focus later changes.
        if (searchFocus(*studio.store) != SearchFocus::everything) invalidateIndex(studio);
    });
}

} // namespace tarnix
