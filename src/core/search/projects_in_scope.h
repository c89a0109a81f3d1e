#pragma once

#include <vector>

#include "domain/base/id.h"
#include "domain/search/search_scope.h"

namespace tarnix {

class StudioStore;

// The projects a search covers for a scope, in creation order: one project;
// the projects in search (and the current one after them when it is not
// among them); or every project. Store errors are thrown.
std::vector<ProjectID> projectsInScope(StudioStore& store, const SearchScope& scope);

} // namespace tarnix
