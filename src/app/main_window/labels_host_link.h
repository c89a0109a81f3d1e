#pragma once

#include <functional>
#include <memory>

namespace tarnix {

enum class Area;
class LabelsHost;
class MainViewProjects;
class MainViewScope;
class QueryField;
class SearchFlow;
class WorkSurface;
struct LibraryDestination;

// The window's side of the labels page: the main view's project, scope,
// status line and searches. The query field's and the search flow's slots
// take the "like:" query of a shot and run it; the hooks' slots show the
// labels in the library or the cull area.
std::unique_ptr<LabelsHost> makeLabelsHost(QueryField* const& queryField, const std::unique_ptr<SearchFlow>& search,
                                           const std::function<void(const LibraryDestination&)>& onWantsLibrary,
                                           const std::function<void(Area)>& onWantsArea,
                                           const MainViewProjects& projects, const MainViewScope& scope,
                                           WorkSurface& surface);

} // namespace tarnix
