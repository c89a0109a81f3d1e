/*
 * Copies the stored pause setting into the indexer's state, announces a change to listeners and
 * the log, and holds a caller back in half-second sleeps until the setting clears or a stop is
 * requested.
 */
#include "core/indexing/pausing.h"

#include <utility>

#include "core/indexing/progress.h"
#include "store/settings.h"

namespace tarnix {

bool refreshPaused(Indexer& indexer) {
    bool value = false;
    try {
        value = indexingPaused(*indexer.store);
    } catch (...) {
        // A setting that cannot be read must not hold up indexing.
    }
    const LaneTuner::Instant now = indexer.clock.now();
    const bool changed = indexer.withState([&](Indexer::State& state) {
        // Swapping under the state's lock lets just one of several polling threads meet the old
        // value; the others find theirs already stored and report no change.
        if (std::exchange(state.paused, value) == value) return false;
        if (pendingWork(state) > 0) emitTo(state, IndexEvent{IndexEvent::Progress{progressAt(state, now)}});
        return true;
    });
    if (changed) indexer.log.notice(value ? "indexing paused" : "indexing resumed");
    return value;
}

std::chrono::steady_clock::duration waitWhilePaused(Indexer& indexer, std::stop_token stop) {
    const LaneTuner::Instant start = indexer.clock.now();
    bool paused = refreshPaused(indexer);
    while (paused && !stop.stop_requested()) {
        indexer.clock.sleep(std::chrono::milliseconds(500), stop);
        paused = refreshPaused(indexer);
    }
    return indexer.clock.now() - start;
}

} // namespace tarnix
