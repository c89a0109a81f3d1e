/*
 * Marks what was derived from stacks as outdated, then notifies any listener.
 */
#include "core/studio/stack_changes.h"

#include "core/studio/studio.h"

namespace tarnix {

void stacksChanged(Studio& studio) {
    ++studio.stacksGeneration;
    if (studio.onStacksChanged) studio.onStacksChanged();
}

} // namespace tarnix
