#pragma once

#include <functional>
#include <optional>
#include <thread>

#include "core/indexing/movement_backfill.h"
#include "domain/base/id.h"

namespace tarnix {

// The studio's indexing work beside its indexer: the movement pump and the
// background passes of the service, one task of each kind at most. A start
// does nothing while its field holds a task, and the task empties its field
// on the main thread when it ends, so the next start runs it again. The
// studio frees it before the indexer, whose state the pump watches and whose
// clock the passes sleep on, so that they stop first.
struct IndexingState {
    MovementQueue movement;
    std::optional<std::jthread> resumeRetry;
    std::optional<std::jthread> timecodeBackfill;
    std::optional<std::jthread> bytesBackfill;
    // What the movement pump does on the main thread after it read a clip's
    // movement: set where the studio is put together
    // (core/service/studio_parts.cpp) to fold the clip into the search
    // index, which holds its shots as they were before.
    std::function<void(Studio&, ClipID)> afterMovementRead;
};

} // namespace tarnix
