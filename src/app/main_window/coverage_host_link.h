#pragma once

namespace tarnix {

class MainViewKeys;
class MainViewProjects;
class MainViewState;
class MainViewStory;
class StudioLink;
class WorkSurface;
struct MainViewFlows;
struct MainViewHooks;
struct MainViewParts;

// Makes the main view's coverage flow over a host of the main view's
// project, story slot, areas and searches, the viewer's alternate and the
// drawer's stacks, and puts it into the view: the refresh of the sheet, the
// drawer's wish to open it, the story area's keys on the grid and the key
// that swaps in the viewer's alternate.
void installCoverage(StudioLink& studio, MainViewParts& parts, MainViewFlows& flows, MainViewHooks& hooks,
                     MainViewProjects& projects, MainViewStory& story, MainViewKeys& keys, const MainViewState& state,
                     WorkSurface& surface);

} // namespace tarnix
