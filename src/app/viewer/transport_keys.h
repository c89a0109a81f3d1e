#pragma once

#include <QPointer>
#include <QTimer>
#include <optional>
#include <string_view>

namespace tarnix {

class ViewerController;

// The transport keys held down: with stop held, a tap of a shuttle key
// steps one frame and holding it past a quarter second plays at half speed
// until either key goes up; without stop, a shuttle key shuttles.
class TransportKeys final {
public:
    explicit TransportKeys(ViewerController& viewer);
    TransportKeys(const TransportKeys&) = delete;
    TransportKeys& operator=(const TransportKeys&) = delete;

    QPointer<ViewerController> viewer;
    bool stopHeld = false;
    // The shuttle key held with stop: true forward, false backward.
    std::optional<bool> heldDirection;
    QTimer holdTimer;
    bool playingSlowly = false;

    void keyDown(std::string_view actionID);
    void keyUp(std::string_view actionID);
    void holdElapsed(bool forward);
};

} // namespace tarnix
