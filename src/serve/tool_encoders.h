#pragma once

#include <nlohmann/json.hpp>

#include "domain/saved_search.h"
#include "domain/search/shot_result.h"

namespace tarnix {

// The JSON forms every tool writes the same way. Ids are bare integers,
// times seconds; a member that only matters when set is left out
// otherwise, never written false or empty.
namespace MCPTools {

// A search hit: the shot, its clip's file name and id, where the hit lies
// and the suggested in and out points when there are any.
nlohmann::json shotResultJSON(const ShotResult& result);
nlohmann::json savedSearchJSON(const SavedSearch& search);

} // namespace MCPTools

} // namespace tarnix
