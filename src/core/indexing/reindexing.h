#pragma once

#include <cstdint>

#include "domain/base/id.h"

namespace tarnix {

class Studio;

// A project's clips sent back into the indexer. Clips a live indexer holds
// right now are left alone and counted as busy.
struct Reindexed {
    std::int64_t queued = 0;
    std::int64_t busy = 0;

    bool operator==(const Reindexed&) const = default;
};

// The command "reindex": every clip starts again from the visual stage.
Reindexed reindex(Studio& studio, ProjectID project);
// Only the audio stage again; not a command.
Reindexed reindexAudio(Studio& studio, ProjectID project);

} // namespace tarnix
