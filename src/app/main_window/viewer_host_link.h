#pragma once

namespace tarnix {

class MainViewController;

// Puts the viewer into the main view's viewer slot and wires it: the main
// view as the host of the viewer and its note flows, the transport and mark
// keys, and the drives being unmounted.
void installViewer(MainViewController& main);

} // namespace tarnix
