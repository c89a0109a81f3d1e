#pragma once

namespace tarnix {

class MainViewController;

// Puts the completion list over the main view and wires the helpers of the
// query field: completions while typing, the field's keys, the "+ filter"
// menu, and the saved and recent searches with their chip, menu and keys.
void installSearchHelpers(MainViewController& main);

} // namespace tarnix
