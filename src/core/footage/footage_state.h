#pragma once

#include <optional>
#include <unordered_map>

#include "core/footage/decode_gate.h"
#include "core/footage/follow_task.h"
#include "domain/base/id.h"

namespace tarnix {

// The footage's state in the studio.
struct FootageState {
    // Decodes of clip pictures and faces run at most two at a time.
    DecodeGate decodes{2};
    // Whether clips could be read when last asked; forgotten when clip paths
    // change.
    std::unordered_map<ClipID, bool> reachable;
    // Set by startFolderFollowing, once.
    std::optional<FollowTask> followTask;
};

} // namespace tarnix
