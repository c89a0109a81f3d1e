#pragma once

#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

// The second half of the stacks area: rejecting shots, the user's own tags
// on clips, notes on shots, the shots the reject rules flag, and exports of
// stacks or loose shots for an editing application.
Area notesTools();

} // namespace tarnix::MCPTools
