#pragma once

#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

// The people area: who spoke when, naming and correcting voices, the voices
// nobody named, the studio's people, and the face review.
Area peopleTools();

} // namespace tarnix::MCPTools
