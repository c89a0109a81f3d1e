#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/footage/decode_gate.h"
#include "core/footage/follow_task.h"
#include "core/studio/background_work.h"
#include "domain/base/id.h"

namespace tarnix {

class Studio;
struct IndexEntry;

// The footage's state in the studio.
struct FootageState {
    // What footage asks of the indexing area above it, set where the studio
    // is put together (core/service/studio_parts.cpp). Queues added clips for
    // their pictures, at the front of the queue when asked.
    std::function<void(Studio&, const std::vector<ClipID>&, bool front)> enqueue;
    // Clears the failed stages of clips that were already there and queues
    // again, at the back, every stage they lack whose file reads and that no
    // live indexer holds; gives how many clips were queued.
    std::function<std::int64_t(Studio&, const std::vector<ClipID>&)> requeueExisting;
    std::function<void(Studio&)> startTimecodeBackfill;
    // Labels the shots again under their project's labels, all of them;
    // gives how many were written.
    std::function<std::int64_t(Studio&, const std::vector<IndexEntry>&)> relabelShots;

    // Decodes of clip pictures and faces run at most two at a time.
    DecodeGate decodes{2};
    // Whether clips could be read when last asked; forgotten when clip paths
    // change.
    std::unordered_map<ClipID, bool> reachable;
    // Imports whose folders were still being written to, each looked at
    // until they stop changing (add_media.h): the number of the latest look,
    // how many looks still go on, and the threads they look on.
    std::int64_t lastArrivals = 0;
    std::int64_t arrivalsAwaited = 0;
    BackgroundWork arrivalLooks;
    // Set by startFolderFollowing, once.
    std::optional<FollowTask> followTask;
};

} // namespace tarnix
