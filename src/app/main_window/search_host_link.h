#pragma once

#include <QPointer>
#include <functional>
#include <memory>

class QWidget;

namespace tarnix {

enum class Area;
class CompletionList;
class DrawerController;
class ExploreFlow;
class FootageFlow;
class KeepFlow;
class LabelsFlow;
class MainViewDrawer;
class MainViewKeys;
class MainViewPlacement;
class MainViewProjects;
class MainViewScope;
class MainViewState;
class ProjectCommands;
class QueryField;
class ResultsGridController;
class SearchHost;
class SteeringStrip;
class StudioLink;
class ViewerController;
class WorkSurface;
struct LibraryDestination;
struct MainViewFlows;

// The window's side of the search area: what a search covers, what the
// viewer and the drawer show, and where the keys and the overlays go, read
// from the main view. Made before the viewer, the drawer and the flows it
// reaches, so it holds their slots: the viewer's shown shot and marks, the
// drawer's stack and chosen select; the keep flow's flight of a kept shot,
// the explore flow's reloads, the labels page, the project commands'
// reveal and the footage flow's Add Media; the hooks' slots show the cull
// area and the library's projects.
std::unique_ptr<SearchHost> makeSearchHost(ViewerController* const& viewer, DrawerController* const& drawer,
                                           const std::unique_ptr<KeepFlow>& keep,
                                           const std::unique_ptr<ExploreFlow>& explore,
                                           const std::unique_ptr<LabelsFlow>& labels, ProjectCommands* const& commands,
                                           FootageFlow* const& footage, const std::function<void(Area)>& onWantsArea,
                                           const std::function<void(const LibraryDestination&)>& onWantsLibrary,
                                           const MainViewProjects& projects, const MainViewScope& scope,
                                           const MainViewState& state, MainViewKeys& keys, MainViewPlacement& placement,
                                           const MainViewDrawer& drawerPane, WorkSurface& surface);

// Puts the result actions into the main view, with the keys that reach
// them: they act on the query field's text and the grid's chosen shot.
void installResultActions(StudioLink& studio, QueryField& queryField, ResultsGridController& grid, MainViewFlows& flows,
                          MainViewKeys& keys);

// Puts the completion list over the main view and wires the helpers of the
// query field: completions while typing, the field's keys, the "+ filter"
// menu, and the saved and recent searches with their chip, menu and keys.
// The list goes into the completion list's slot and the completions
// overlay's.
void installSearchHelpers(StudioLink& studio, QueryField& queryField, ResultsGridController& grid, SteeringStrip& strip,
                          QWidget& savedChip, CompletionList*& completionList, QPointer<QWidget>& completions,
                          MainViewFlows& flows, MainViewKeys& keys, WorkSurface& surface);

} // namespace tarnix
