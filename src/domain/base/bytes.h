#pragma once

#include <cstdint>
#include <vector>

namespace tarnix {

// Raw bytes as the store, the server and the file bookmarks carry them: one
// name for all three, so that none of them needs another's header for it.
using Bytes = std::vector<std::uint8_t>;

} // namespace tarnix
