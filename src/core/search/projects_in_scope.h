#pragma once

#include <cstdint>
#include <vector>

#include "domain/base/id.h"
#include "domain/search/search_scope.h"

namespace tarnix {

class Studio;
class StudioStore;

// The projects a search covers for a scope, in creation order: one project;
// the projects in search (and the current one after them when it is not
// among them); or every project. Store errors are thrown.
std::vector<ProjectID> projectsInScope(StudioStore& store, const SearchScope& scope);

// The shots of the projects the scope covers, counted by the store, as the
// window's count shows them; not a command. Store errors are thrown.
std::int64_t shotCountInScope(Studio& studio, const SearchScope& scope);

} // namespace tarnix
