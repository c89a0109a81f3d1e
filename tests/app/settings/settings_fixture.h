#pragma once

#include <string>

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

} // namespace tarnix::testing
