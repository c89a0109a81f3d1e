#pragma once

#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

// The coverage area: a project's sheet, moments and parts of the day, its
// rows added, edited and taken off one or several at a time or as a shot
// list, briefs, and the studio's switches for what happens after indexing.
Area coverageTools();

} // namespace tarnix::MCPTools
