#pragma once

#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

// The sync area: syncing clips now, reading and setting their place on a
// group's clock, and the same moment on the other cameras.
Area syncTools();

} // namespace tarnix::MCPTools
