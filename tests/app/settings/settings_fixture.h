#pragma once

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/keys/keymap_center.h"
#include "support/scoped_variable.h"

namespace tarnix::testing {

// The keymap center made from the presets the application ships, back on
// the plain preset: whichever test first needs it makes it.
inline KeymapCenter& shippedKeymap() {
    static KeymapCenter& center = [&]() -> KeymapCenter& {
        const ScopedVariable resources("TARNIX_RESOURCES", std::string(TARNIX_SOURCE_RESOURCES));
        return KeymapCenter::shared();
    }();
    center.selectPreset("tarnix");
    return center;
}

// Lets the GUI thread run for a while: for what must not happen.
inline void settle(std::chrono::milliseconds time = std::chrono::milliseconds(300)) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace tarnix::testing
