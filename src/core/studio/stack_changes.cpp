#include "core/studio/stack_changes.h"

namespace tarnix {

void stacksChanged(Studio& studio) {
    ++studio.stacksGeneration;
    if (studio.onStacksChanged) studio.onStacksChanged();
}

} // namespace tarnix
