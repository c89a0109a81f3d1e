#pragma once

#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

// The coverage area: a project's moments and parts of the day, the rows
// added, edited and taken off one or several at a time, briefs, and the
// studio's switches for what happens after indexing.
Area coverageTools();

} // namespace tarnix::MCPTools
