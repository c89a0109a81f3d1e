#pragma once

#include "domain/base/date.h"
#include "store/studio_store.h"

namespace tarnix {

// The claims of a holder whose heartbeat is older than this are stale.
inline Date liveBound(Date now) { return Date{now.secondsSince1970 - StudioStore::claimTimeout}; }

// Appended to a clip filter: the clip is free, the caller's own (token), or
// its holder stopped beating before the live bound.
inline constexpr const char* claimable = " AND (indexer IS NULL OR indexer = ? OR heartbeat < ?)";

} // namespace tarnix
