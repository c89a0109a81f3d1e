/*
 * Turns a search scope into a list of project ids, and counts shots by handing that same list to
 * the store.
 */
#include "core/search/projects_in_scope.h"

#include <algorithm>

#include "core/studio/studio.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "store/transcripts.h"

namespace tarnix {

std::vector<ProjectID> projectsInScope(StudioStore& store, const SearchScope& scope) {
    // Answered without the store, so the id comes back unchecked.
    if (const auto* project = std::get_if<SearchScope::Project>(&scope.value)) return {project->id};
    if (std::holds_alternative<SearchScope::Everything>(scope.value)) {
        std::vector<ProjectID> ids;
        for (const Project& project : projects(store)) ids.push_back(project.id);
        return ids;
    }
    std::vector<ProjectID> ids = searchProjectIDs(store);
    // The current project is appended only when absent, since a second entry would list it twice.
    if (const auto* studio = std::get_if<SearchScope::Studio>(&scope.value))
        if (std::find(ids.begin(), ids.end(), studio->current) == ids.end()) ids.push_back(studio->current);
    return ids;
}

std::int64_t shotCountInScope(Studio& studio, const SearchScope& scope) {
    return shotCount(*studio.store, projectsInScope(*studio.store, scope));
}

} // namespace tarnix
