#pragma once

#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/shot.h"
#include "store/connection.h"
#include "store/shots.h"
#include "store/studio_store.h"

namespace tarnix {

inline constexpr const char* shotColumns = "SELECT id, clip_id, start, end, keyframe, rejected FROM shot";

// A shot from the columns of shotColumns, the first of them at column first:
// a row joining several tables holds them after the other tables' columns.
Shot shotFromColumns(const Statement& row, int first);
inline Shot shotFromRow(const Statement& row) { return shotFromColumns(row, 0); }
std::vector<Shot> insertShots(StudioStore& store, ClipID clip, const std::vector<NewShot>& shots);
// shotAt for work that is being written back and needs a shot: throws when
// the clip has none left.
ShotID shotForWork(StudioStore& store, const ShotPlace& place, double time);

} // namespace tarnix
