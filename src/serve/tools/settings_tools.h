#pragma once

#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

// The settings area: the usage and diagnostics reports as the studio would
// send them, the outcomes of prepared selects, the sharing choices, and the
// studio's undo and redo.
Area settingsTools();

} // namespace tarnix::MCPTools
