#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace tarnix {

enum class Area;
class DrawerController;
class ExportBanner;
class ExportSheet;
class MainViewKeys;
class MainViewProjects;
class MainViewScope;
class MainViewState;
class StudioLink;
class ThumbnailCache;
class ViewerController;
class WorkSurface;
struct MainViewFlows;

// Puts the stack drawer into the main view's drawer slot and wires it: its
// callbacks, the stack names the choosers list and the keys that act on the
// drawer's selects. The drawer is made over the window's thumbnails in the
// drawer's view and put into its slot; the viewer's slot shows and plays
// its selects, the export banner tells of an export; the hook's slot opens
// the story area, and the stack names go into theirs.
void installDrawer(StudioLink& studio, ThumbnailCache& thumbnails, QWidget& drawerView, DrawerController*& drawerSlot,
                   ViewerController* const& viewer, ExportBanner& exportBanner, MainViewFlows& flows,
                   const std::function<void(Area)>& onWantsArea, std::function<std::vector<QString>()>& stackNames,
                   const MainViewProjects& projects, MainViewScope& scope, MainViewKeys& keys,
                   const MainViewState& state, WorkSurface& surface);

// The main view's export sheet over its drawer, with the main view as its
// host, reached by the "stack.export" key too; the main view's child.
ExportSheet* makeExportSheet(StudioLink& studio, DrawerController& drawer, MainViewFlows& flows, MainViewKeys& keys,
                             WorkSurface& surface);

} // namespace tarnix
