#pragma once

namespace tarnix {

class ExportSheet;
class MainViewKeys;
class MainViewProjects;
class MainViewScope;
class MainViewState;
class StudioLink;
class WorkSurface;
struct MainViewFlows;
struct MainViewHooks;
struct MainViewParts;

// Puts the stack drawer into the main view's drawer slot and wires it: its
// callbacks, the stack names the choosers list and the keys that act on the
// drawer's selects.
void installDrawer(StudioLink& studio, MainViewParts& parts, MainViewFlows& flows, MainViewHooks& hooks,
                   const MainViewProjects& projects, MainViewScope& scope, MainViewKeys& keys,
                   const MainViewState& state, WorkSurface& surface);

// The main view's export sheet over its drawer, with the main view as its
// host, reached by the "stack.export" key too; the main view's child.
ExportSheet* makeExportSheet(StudioLink& studio, MainViewParts& parts, MainViewFlows& flows, MainViewKeys& keys,
                             WorkSurface& surface);

} // namespace tarnix
