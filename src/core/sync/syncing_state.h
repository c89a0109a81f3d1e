#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "core/sync/sync_stage.h"
#include "domain/base/id.h"
#include "domain/time/clip_sync.h"

namespace tarnix {

// The sync's state in the studio.
struct SyncingState {
    SyncingState(std::shared_ptr<StudioStore> store, std::shared_ptr<const MediaSource> media, ProxyLayout proxy,
                 std::function<bool()> busy)
        : syncStage(std::move(store), std::move(media), std::move(proxy), std::move(busy)) {}

    // Syncs clips in the background while the indexer is idle, and runs the
    // passes the sync commands ask for.
    SyncStage syncStage;
    // The sync rows of the projects last loaded, by clip.
    std::unordered_map<ClipID, ClipSync> syncByClip;
};

} // namespace tarnix
