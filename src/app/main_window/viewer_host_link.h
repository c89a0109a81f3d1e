#pragma once

#include <QPointer>

class QWidget;

namespace tarnix {

class DrawerController;
class MainViewKeys;
class MainViewPlacement;
class MainViewState;
class StudioLink;
class ThumbnailCache;
class ViewerController;
class WorkSurface;
struct MainViewFlows;

// Puts the viewer into the main view's viewer slot and wires it: the main
// view as the host of the viewer and its note flows, the transport and mark
// keys, and the drives being unmounted. The viewer is made in the viewer's
// view, clear of the bottom inset, and put into its slot, and the voice
// notes' overlay into the voice overlay's; the thumbnails' slot gives the
// pictures of shots, the drawer's slot follows the viewer's stack preview
// and trims.
void installViewer(StudioLink& studio, QWidget& viewerView, int bottomInset, ViewerController*& viewerSlot,
                   QPointer<QWidget>& voiceHUD, ThumbnailCache* const& thumbnails, DrawerController* const& drawer,
                   MainViewFlows& flows, MainViewKeys& keys, MainViewPlacement& placement, const MainViewState& state,
                   WorkSurface& surface);

} // namespace tarnix
