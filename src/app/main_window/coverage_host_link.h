#pragma once

#include <functional>

namespace tarnix {

enum class Area;
class DrawerController;
class MainViewKeys;
class MainViewProjects;
class MainViewState;
class MainViewStory;
class QueryField;
class StudioLink;
class ThumbnailCache;
class ViewerController;
class WorkSurface;
struct MainViewFlows;

// Makes the main view's coverage flow over a host of the main view's
// project, story slot, areas and searches, the viewer's alternate and the
// drawer's stacks, and puts it into the view: the refresh of the sheet, the
// drawer's wish to open it, the story area's keys on the grid and the key
// that swaps in the viewer's alternate. The sheet's pictures come from the
// window's thumbnails, without which the keys are not routed; the query
// field takes a moment's search, the viewer shows a pick and its alternate,
// the drawer shows a stack made; the hooks' slots show another area and
// tell whether stacks can be made.
void installCoverage(StudioLink& studio, ThumbnailCache* thumbnails, QueryField* const& queryField,
                     ViewerController* const& viewer, DrawerController* const& drawer, MainViewFlows& flows,
                     const std::function<void(Area)>& onWantsArea,
                     const std::function<void(bool possible)>& onMakeStacksPossible, MainViewProjects& projects,
                     MainViewStory& story, MainViewKeys& keys, const MainViewState& state, WorkSurface& surface);

} // namespace tarnix
