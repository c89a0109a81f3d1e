/*
 * Turns presses and releases of the transport keys into stepping, shuttling or half-speed play.
 * Each keyDown needs its matching keyUp, because stopHeld and heldDirection decide what the next
 * key and the timer do.
 */
#include "app/viewer/transport_keys.h"

#include "app/viewer/mpv_player.h"
#include "app/viewer/viewer_controller.h"

namespace tarnix {

TransportKeys::TransportKeys(ViewerController& viewer) : viewer(&viewer) {
    holdTimer.setSingleShot(true);
    holdTimer.setInterval(250);
    QObject::connect(&holdTimer, &QTimer::timeout, [this] {
        if (heldDirection) holdElapsed(*heldDirection);
    });
}

void TransportKeys::keyDown(std::string_view actionID) {
    if (!viewer) return;
    if (actionID == "transport.stop") {
        stopHeld = true;
        viewer->transport.stopWalking();
        viewer->player->pause();
        return;
    }
    // Whatever is not stop or shuttleForward counts as backward.
    const bool forward = actionID == "transport.shuttleForward";
    if (stopHeld) {
        viewer->transport.stepFrames(forward ? 1 : -1);
        heldDirection = forward;
        holdTimer.start();
        return;
    }
    if (!forward && viewer->state.isPreviewing()) return;
    // While the transport walks, its own rate is the base for the next shuttle rate, not the
    // player's.
    const double current = viewer->transport.walkRate() ? *viewer->transport.walkRate() : viewer->player->rate();
    viewer->transport.playAtRate(nextShuttleRate(forward, current));
}

void TransportKeys::holdElapsed(bool forward) {
    holdTimer.stop();
    // Releasing stop leaves the timer running, so the keys are checked again here.
    if (!viewer || !stopHeld || heldDirection != forward) return;
    if (!forward && viewer->state.isPreviewing()) return;
    playingSlowly = true;
    viewer->transport.playAtRate(forward ? 0.5 : -0.5);
}

void TransportKeys::keyUp(std::string_view actionID) {
    if (actionID == "transport.stop") {
        stopHeld = false;
    } else {
        heldDirection.reset();
        holdTimer.stop();
    }
    // Either key ends slow play; the flag keeps the second release from pausing again.
    if (playingSlowly) {
        playingSlowly = false;
        if (viewer) {
            viewer->transport.stopWalking();
            viewer->player->pause();
        }
    }
}

} // namespace tarnix
