#pragma once

#include <optional>
#include <thread>

#include "core/indexing/movement_backfill.h"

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
};

} // namespace tarnix
