#pragma once

namespace tarnix {

class MainViewKeys;
class MainViewPlacement;
class MainViewState;
class StudioLink;
class WorkSurface;
struct MainViewFlows;
struct MainViewParts;

// Puts the viewer into the main view's viewer slot and wires it: the main
// view as the host of the viewer and its note flows, the transport and mark
// keys, and the drives being unmounted.
void installViewer(StudioLink& studio, MainViewParts& parts, MainViewFlows& flows, MainViewKeys& keys,
                   MainViewPlacement& placement, const MainViewState& state, WorkSurface& surface);

} // namespace tarnix
