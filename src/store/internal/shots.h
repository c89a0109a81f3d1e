#pragma once

#include <vector>

#include "domain/base/id.h"
#include "domain/shot.h"
#include "store/connection.h"
#include "store/shots.h"
#include "store/studio_store.h"

namespace tarnix {

// A shot from the columns id, clip_id, start, end, keyframe, rejected.
Shot shotFromRow(const Statement& row);
std::vector<Shot> insertShots(StudioStore& store, ClipID clip, const std::vector<NewShot>& shots);

} // namespace tarnix
