#pragma once

#include <nlohmann/json.hpp>

#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

// The explore area: a project's day by camera, the shots between two
// moments, everything said, look-alikes and the best of each part of the
// day. Wall-clock times are ISO 8601 text in UTC.
Area exploreTools();

// The area's own tool definitions, which the catalogue appends after all
// the others.
nlohmann::json exploreCatalog();

} // namespace tarnix::MCPTools
