#pragma once

namespace tarnix {

class Studio;

// After a command changed stacks or selects: raises the stacks generation,
// then tells the windows.
void stacksChanged(Studio& studio);

} // namespace tarnix
