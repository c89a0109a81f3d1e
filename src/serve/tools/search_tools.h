#pragma once

#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

// The search area: ranked shots, completions, refinements, saved searches
// and what other projects hold for a query.
Area searchTools();

} // namespace tarnix::MCPTools
