#pragma once

#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

// The projects area: seeing and arranging the studio's projects.
Area projectsTools();

} // namespace tarnix::MCPTools
