#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/studio/studio.h"

namespace tarnix::MCPTools {

// The search area: ranked shots, completions, refinements, saved searches
// and what other projects hold for a query.
std::optional<nlohmann::json> searchTools(std::string_view name, const nlohmann::json& arguments, Studio& studio);
std::vector<nlohmann::json> searchDefinitions();

} // namespace tarnix::MCPTools
