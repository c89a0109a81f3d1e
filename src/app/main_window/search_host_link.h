#pragma once

#include <memory>

namespace tarnix {

class MainViewDrawer;
class MainViewKeys;
class MainViewPlacement;
class MainViewProjects;
class MainViewScope;
class MainViewState;
class SearchHost;
class StudioLink;
class WorkSurface;
struct MainViewFlows;
struct MainViewHooks;
struct MainViewParts;

// The window's side of the search area: what a search covers, what the
// viewer and the drawer show, and where the keys and the overlays go, read
// from the main view.
std::unique_ptr<SearchHost> makeSearchHost(MainViewParts& parts, MainViewFlows& flows, MainViewHooks& hooks,
                                           const MainViewProjects& projects, const MainViewScope& scope,
                                           const MainViewState& state, MainViewKeys& keys, MainViewPlacement& placement,
                                           const MainViewDrawer& drawer, WorkSurface& surface);

// Puts the result actions into the main view, with the keys that reach
// them.
void installResultActions(StudioLink& studio, MainViewParts& parts, MainViewFlows& flows, MainViewKeys& keys);

// Puts the completion list over the main view and wires the helpers of the
// query field: completions while typing, the field's keys, the "+ filter"
// menu, and the saved and recent searches with their chip, menu and keys.
void installSearchHelpers(StudioLink& studio, MainViewParts& parts, MainViewFlows& flows, MainViewKeys& keys,
                          WorkSurface& surface);

} // namespace tarnix
