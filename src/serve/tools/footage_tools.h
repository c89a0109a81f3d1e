#pragma once

#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

// The footage area: adding media and following what indexing made of it.
Area footageTools();

} // namespace tarnix::MCPTools
