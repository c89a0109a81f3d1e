#pragma once

namespace tarnix {

class MainViewController;
class ViewerHost;

// Puts the viewer into the main view's viewer slot and wires it: the main
// view as the host of the viewer and its note flows, the transport and mark
// keys, and the drives being unmounted.
void installViewer(MainViewController& main);

// The main view as its viewer's host, once the viewer is installed.
ViewerHost& viewerHost(MainViewController& main);

} // namespace tarnix
