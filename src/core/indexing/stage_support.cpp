#include "core/indexing/stage_support.h"

#include <utility>

#include "core/indexing/pausing.h"
#include "core/indexing/progress.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/signal_stack.h"
#include "store/claims.h"
#include "store/clips.h"

namespace tarnix {

void startPump(Indexer& indexer, bool Indexer::State::*running, std::optional<std::jthread> Indexer::State::*thread,
               void (*pump)(Indexer&, std::stop_token)) {
    std::optional<std::jthread> ended;
    indexer.withState([&](Indexer::State& state) {
        if (state.*running) return;
        state.*running = true;
        ended = std::exchange(state.*thread, std::nullopt);
        (state.*thread).emplace([&indexer, pump](std::stop_token stop) {
            // Every pump but the visual one reads footage on this thread.
            ensureSignalStack();
            pump(indexer, stop);
        });
    });
    // The pump that ran before has lowered its flag, its last touch of the
    // state; it is joined outside the lock it may still be leaving.
}

bool resumedAfterEnding(Indexer& indexer, bool Indexer::State::*running, std::deque<ClipID> Indexer::State::*queue,
                        std::stop_token stop) {
    return indexer.withState([&](Indexer::State& state) {
        if (stop.stop_requested() || state.*running || (state.*queue).empty()) return false;
        state.*running = true;
        return true;
    });
}

void drainQueue(Indexer& indexer, std::deque<ClipID> Indexer::State::*queue,
                std::optional<ClipID> Indexer::State::*current, void (*stage)(Indexer&, ClipID, std::stop_token),
                std::stop_token stop) {
    while (!stop.stop_requested()) {
        if (indexer.withState([&](Indexer::State& state) { return (state.*queue).empty(); })) return;
        waitWhilePaused(indexer, stop);
        if (stop.stop_requested()) return;
        const std::optional<ClipID> next = indexer.withState([&](Indexer::State& state) -> std::optional<ClipID> {
            if ((state.*queue).empty()) return std::nullopt;
            const ClipID id = (state.*queue).front();
            (state.*queue).pop_front();
            state.*current = id;
            return id;
        });
        if (!next) return;
        stage(indexer, *next, stop);
        indexer.withState([&](Indexer::State& state) { state.*current = std::nullopt; });
    }
}

void emitProgress(Indexer& indexer) {
    const LaneTuner::Instant now = indexer.clock.now();
    indexer.withState(
        [&](Indexer::State& state) { emitTo(state, IndexEvent{IndexEvent::Progress{progressAt(state, now)}}); });
}

std::optional<Clip> clipQuietly(Indexer& indexer, ClipID id) {
    try {
        return clip(*indexer.store, id);
    } catch (...) {
        return std::nullopt;
    }
}

void awaitFile(Indexer& indexer, ClipID id) {
    indexer.withState([&](Indexer::State& state) { state.unreachable.insert(id); });
}

void releaseClaim(Indexer& indexer, ClipID id) {
    dropFailure("release a claim", [&] { releaseClip(*indexer.store, id, indexer.me); });
}

std::filesystem::path analysisAudio(const Indexer& indexer, ClipID id) { return indexer.proxy.audioCAF(id); }

} // namespace tarnix
