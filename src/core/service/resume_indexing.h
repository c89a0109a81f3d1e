#pragma once

#include <cstdint>
#include <vector>

#include "domain/footage/clip.h"

namespace tarnix {

class Studio;

// What resuming handed to the indexer.
struct Resumed {
    // The clips queued for the visual stage, in queue order, then those
    // queued for the audio stage.
    std::vector<Clip> queued;
    // Clips with work left that another live indexer holds.
    std::int64_t heldByOthers = 0;

    bool isEmpty() const { return queued.empty() && heldByOthers == 0; }
    bool operator==(const Resumed&) const = default;
};

// Turns the indexing work kept in the store back into queued work, once the
// service is built for a newly opened studio: frees the claims of indexer
// processes that died (a clip they had under way counts a failed attempt),
// puts failed clips back, queues every clip this process may claim (the
// current project's first), removes the proxy temporaries that writers cut
// short left behind, and starts the backfills. While other live indexers
// still hold work it runs again 65 seconds later, until they hold none.
// Never throws: a failed read counts as nothing to do for its step.
Resumed resumeIndexing(Studio& studio);

// Runs resumeIndexing again 65 seconds from now, unless a retry waits
// already. Longer than the 60 seconds after which a claim without a
// heartbeat is free, so that a dead holder's clips can be taken then.
void startResumeRetry(Studio& studio);

// After a drive was mounted or unmounted: forgets which clips could be
// read, lets clips follow their drive to its new mount, puts failed clips
// back and queues again the pending clips whose files can be read now. The
// windows are told the index may have changed. Never throws.
void volumesChanged(Studio& studio);

// At a quit: stops the indexing and lets go of every clip this process
// holds before its threads are waited for. A thread inside a library call
// that no stop reaches may outlast the quit's patience, and the process then
// ends under it: the next launch must not take that for a clip that ended
// the process and count it a failed attempt. Never throws.
void quitIndexing(Studio& studio);

} // namespace tarnix
