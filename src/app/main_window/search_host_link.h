#pragma once

#include <memory>

namespace tarnix {

class MainViewController;
class SearchHost;

// The window's side of the search area: what a search covers, what the
// viewer and the drawer show, and where the keys and the overlays go, read
// from the main view.
std::unique_ptr<SearchHost> makeSearchHost(MainViewController& main);

// Puts the result actions into the main view, with the keys that reach
// them.
void installResultActions(MainViewController& main);

// Puts the completion list over the main view and wires the helpers of the
// query field: completions while typing, the field's keys, the "+ filter"
// menu, and the saved and recent searches with their chip, menu and keys.
void installSearchHelpers(MainViewController& main);

} // namespace tarnix
