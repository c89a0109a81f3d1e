#pragma once

#include <nlohmann/json.hpp>

#include "domain/coverage/moment.h"
#include "domain/coverage/moment_coverage.h"
#include "domain/editorial/take_ranking.h"
#include "domain/reports/prep_summary.h"
#include "domain/search/saved_search.h"
#include "domain/search/shot_result.h"
#include "domain/time/clip_sync.h"

namespace tarnix {

// The JSON forms every tool writes the same way. Ids are bare integers,
// times seconds; a member that only matters when set is left out
// otherwise, never written false or empty.
namespace MCPTools {

// A search hit: the shot, its clip's file name and id, where the hit lies
// and the suggested in and out points when there are any.
nlohmann::json shotResultJSON(const ShotResult& result);
nlohmann::json savedSearchJSON(const SavedSearch& search);
// A part of the day; its times are seconds since 1970, null when unknown.
nlohmann::json chapterJSON(const Chapter& chapter);
// A coverage row's definition; "own" when it comes from no moment pack.
nlohmann::json momentJSON(const Moment& moment);
// A coverage row with its counts, picks and the search that finds its shots.
nlohmann::json coverageJSON(const MomentCoverage& row);
nlohmann::json alternateJSON(const Alternate& alternate);
nlohmann::json prepSummaryJSON(const PrepSummary& summary);
nlohmann::json syncJSON(const ClipSync& sync);

} // namespace MCPTools

} // namespace tarnix
