#include "core/indexing/heartbeat.h"

#include <optional>
#include <thread>
#include <utility>

#include "core/indexing/progress.h"
#include "store/claims.h"

namespace tarnix {

void startHeartbeat(Indexer& indexer) {
    indexer.withState([&](Indexer::State& state) {
        if (state.heartbeat) return;
        // It holds the store, the holder and the clock but not the indexer:
        // the store serialises its own work.
        state.heartbeat.emplace([store = indexer.store, me = indexer.me, clock = indexer.clock](std::stop_token stop) {
            while (!stop.stop_requested()) {
                clock.sleep(heartbeatPeriod, stop);
                if (stop.stop_requested()) return;
                try {
                    refreshClaims(*store, me, clock.wall());
                } catch (...) {
                    // A missed beat is made up by the next, well within the minute.
                }
            }
        });
    });
}

void endPump(Indexer& indexer, bool Indexer::State::*running) {
    std::optional<std::jthread> heartbeat;
    indexer.withState([&](Indexer::State& state) {
        state.*running = false;
        if (pendingWork(state) != 0) return;
        heartbeat = std::exchange(state.heartbeat, std::nullopt);
        emitTo(state, IndexEvent{IndexEvent::Idle{}});
    });
    // The heartbeat is stopped and joined outside the lock; its sleep ends
    // at the stop.
}

} // namespace tarnix
