#pragma once

#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

// The stacks area: a project's stacks and the selects they hold, made,
// trimmed, reordered, moved, removed and claimed.
Area stacksTools();

} // namespace tarnix::MCPTools
