#pragma once

#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

// The voice area: spoken notes on shots, and the microphone they use.
Area voiceTools();

} // namespace tarnix::MCPTools
