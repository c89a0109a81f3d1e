#pragma once

#include <functional>
#include <memory>

namespace tarnix {

enum class Area;
class MainViewProjects;
class PeopleHost;
class QueryField;
class SearchFlow;
class ExploreFlow;
class ViewerController;
class WorkSurface;

// The window's side of the people and rules pages: the main view's
// project, window, status line and searches. The viewer's slot reloads the
// shown clip's tags; the query field's, the search flow's and the hook's
// slots take a search into the cull area and run it; the browse modes' slot
// has the people strip follow the names.
std::unique_ptr<PeopleHost> makePeopleHost(ViewerController* const& viewer, QueryField* const& queryField,
                                           const std::unique_ptr<SearchFlow>& search,
                                           const std::unique_ptr<ExploreFlow>& explore,
                                           const std::function<void(Area)>& onWantsArea,
                                           const MainViewProjects& projects, WorkSurface& surface);

} // namespace tarnix
