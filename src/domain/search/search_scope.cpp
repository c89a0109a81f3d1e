/*
 * Turns a search focus and an optional current project into a scope, and hashes scopes.
 */
#include "domain/search/search_scope.h"

#include "domain/base/hashing.h"

namespace tarnix {

SearchScope SearchScope::focused(SearchFocus focus, std::optional<ProjectID> current) {
    switch (focus) {
    case SearchFocus::project:
        // Without a current project, this focus widens to everything, while picked falls back to
        // the enabled projects.
        if (current) return {Project{*current}};
        return {Everything{}};
    case SearchFocus::picked:
        if (current) return {Studio{*current}};
        return {Enabled{}};
    case SearchFocus::everything:
        return {Everything{}};
    }
    return {Everything{}};
}

} // namespace tarnix

std::size_t std::hash<tarnix::SearchScope>::operator()(const tarnix::SearchScope& scope) const noexcept {
    using namespace tarnix;
    // The index separates the alternatives: Project and Studio holding the same id start from 0
    // and 1.
    std::size_t seed = scope.value.index();
    if (const auto* project = std::get_if<SearchScope::Project>(&scope.value))
        hashCombine(seed, std::hash<ProjectID>{}(project->id));
    if (const auto* studio = std::get_if<SearchScope::Studio>(&scope.value))
        hashCombine(seed, std::hash<ProjectID>{}(studio->current));
    return seed;
}
