#pragma once

#include "domain/time/clip_sync.h"
#include "store/connection.h"
#include "store/studio_store.h"
#include "store/sync.h"

namespace tarnix {

// Clip sync rows.
inline const std::string syncSelect =
    "SELECT clip_id, ref_clip_id, offset, rate, confidence, assigned, basis FROM clip_sync";

// A row from the columns of syncSelect, the first of them at column first.
ClipSync syncFromColumns(const Statement& row, int first);
inline ClipSync syncFromRow(const Statement& row) { return syncFromColumns(row, 0); }

} // namespace tarnix
