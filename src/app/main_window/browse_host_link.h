#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace tarnix {

enum class Area;
enum class Browse;
class CullPassFlow;
class DrawerController;
class MainViewKeys;
class MainViewPlacement;
class MainViewProjects;
class MainViewState;
class QueryField;
class ResultsGridController;
class SearchFlow;
class StudioLink;
class ViewerController;
class WorkSurface;
struct MainViewFlows;

// Makes the main view's explore flow over its browse box and a host of the
// main view's project, browse mode, status line, cull pass, results grid,
// query field and viewer, with the day mode's keys. The explore views show
// in the grid's view, over the grid's results and pictures; the query field
// and the search flow's slot carry a mode's query and run it; a hit shows in
// the viewer, ending the drawer's preview; the hooks' slots tell of a new
// browse mode and show the cull area.
void installExplore(StudioLink& studio, QWidget& browseBox, QWidget& gridView, ResultsGridController& grid,
                    QueryField& queryField, ViewerController* const& viewer, DrawerController* const& drawer,
                    MainViewFlows& flows, const std::function<void(Browse)>& onBrowseChanged,
                    const std::function<void(Area)>& onWantsArea, MainViewProjects& projects,
                    MainViewPlacement& placement, MainViewKeys& keys, MainViewState& state, WorkSurface& surface);

} // namespace tarnix
