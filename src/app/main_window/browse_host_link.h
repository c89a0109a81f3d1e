#pragma once

namespace tarnix {

class MainViewKeys;
class MainViewPlacement;
class MainViewProjects;
class MainViewState;
class StudioLink;
class WorkSurface;
struct MainViewFlows;
struct MainViewHooks;
struct MainViewParts;

// Makes the main view's explore flow over its browse box and a host of the
// main view's project, browse mode, status line, cull pass, results grid,
// query field and viewer, with the day mode's keys.
void installExplore(StudioLink& studio, MainViewParts& parts, MainViewFlows& flows, MainViewHooks& hooks,
                    MainViewProjects& projects, MainViewPlacement& placement, MainViewKeys& keys, MainViewState& state,
                    WorkSurface& surface);

} // namespace tarnix
