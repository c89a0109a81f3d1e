#pragma once

namespace tarnix {

// How blocks are sized, in the order of the drawer's mode control.
enum class BlockMode { equal, proportional };

// What a click on a block does to the selection: replaces it, extends it
// from its anchor (Shift) or adds or takes the block (Command).
enum class BlockSelect { replace, extend, toggle };

} // namespace tarnix
