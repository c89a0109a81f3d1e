#pragma once

#include "core/labels/label_caches.h"

namespace tarnix {

// The labels' state in the studio.
struct LabelState {
    LabelCaches labelCaches;
};

} // namespace tarnix
