#pragma once

#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

// Where footage lives: the drives and whether each can be unplugged, old
// footage proposed and added as projects, followed folders, and project
// packages published beside their footage.
Area archiveTools();

} // namespace tarnix::MCPTools
