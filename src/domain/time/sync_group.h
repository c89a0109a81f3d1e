#pragma once

#include <vector>

#include "domain/footage/clip.h"
#include "domain/footage/shot.h"
#include "domain/time/clip_sync.h"

namespace tarnix {

// A clip of a sync group with its row and its shots in start order.
struct SyncMember {
    Clip clip;
    ClipSync row;
    std::vector<Shot> shots;
};

// A shot with its clip's row and every clip of the group, its own among
// them, in clip id order.
struct ShotSyncGroup {
    Shot shot;
    ClipSync row;
    std::vector<SyncMember> members;
};

} // namespace tarnix
