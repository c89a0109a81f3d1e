/*
 * Runs the queues of the indexing stages and decides when a suspect clip may run by itself. A pump
 * is started under a flag, drains its queue one clip at a time, and checks once more for late
 * arrivals before it ends. Queues, flags and current clips are shared between the pumps, so they
 * are read and changed inside withState, while the stage's work, the sleeps and the store reads
 * happen outside it. The small helpers at the end give stages one way to report progress, read a
 * row and let go of a claim.
 */
#include "core/indexing/stage_support.h"

#include <algorithm>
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
        // Moved out first because emplacing over a jthread would stop and join the old one right
        // here, with the lock held, and that thread may still need the lock to finish.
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
        // The test and the raising of the flag share one lock, so when an ending pump and
        // startPump meet, just one of them gets to run.
        if (stop.stop_requested() || state.*running || (state.*queue).empty()) return false;
        state.*running = true;
        return true;
    });
}

void drainQueue(Indexer& indexer, std::deque<ClipID> Indexer::State::*queue,
                std::optional<ClipID> Indexer::State::*current, void (*stage)(Indexer&, ClipID, std::stop_token),
                std::stop_token stop, std::optional<FailedClip::Stage> suspects) {
    while (!stop.stop_requested()) {
        // Checked before the pause, so a pump with nothing queued ends instead of waiting for
        // indexing to resume.
        if (indexer.withState([&](Indexer::State& state) { return (state.*queue).empty(); })) return;
        waitWhilePaused(indexer, stop);
        if (stop.stop_requested()) return;
        struct Taken {
            ClipID id;
            bool suspect = false;
        };
        // Tells the two empty results apart: no clips left ends the pump, while clips that may not
        // start yet make it sleep and look again.
        bool waiting = false;
        const std::optional<Taken> next = indexer.withState([&](Indexer::State& state) -> std::optional<Taken> {
            auto& waitingClips = state.*queue;
            if (waitingClips.empty()) return std::nullopt;
            const std::unordered_set<ClipID>* alone = suspects ? &(state.*suspectsOf(*suspects)) : nullptr;
            const bool quiet = alone && quietForSuspect(state, *suspects);
            for (auto queued = waitingClips.begin(); queued != waitingClips.end(); ++queued) {
                const bool suspect = alone && alone->contains(*queued);
                // With clip 7 a suspect, clip 9 not, and another stage busy, the queue 7, 9 gives
                // 9 and keeps 7 at the front. A stage without suspects treats its clips as
                // ordinary ones, yet they too wait while a suspect is under way.
                if (suspect ? !quiet : suspectUnderWay(state)) continue;
                const ClipID id = *queued;
                waitingClips.erase(queued);
                // Set under the same lock as the erase, so another pump's check finds the clip
                // either queued or current, with no gap between.
                state.*current = id;
                return Taken{id, suspect};
            }
            waiting = true;
            return std::nullopt;
        });
        if (waiting) {
            indexer.clock.sleep(suspectPoll, stop);
            continue;
        }
        if (!next) return;
        stage(indexer, next->id, stop);
        // Settled while the clip is still marked current, so its run does not look over before its
        // outcome has been read.
        if (next->suspect) endSuspectRun(indexer, next->id, *suspects);
        indexer.withState([&](Indexer::State& state) { state.*current = std::nullopt; });
    }
}

std::unordered_set<ClipID> Indexer::State::*suspectsOf(FailedClip::Stage stage) {
    switch (stage) {
    case FailedClip::Stage::visual:
        return &Indexer::State::runAlone;
    case FailedClip::Stage::audio:
        return &Indexer::State::hearAlone;
    case FailedClip::Stage::faces:
        return &Indexer::State::facesAlone;
    }
    return &Indexer::State::runAlone;
}

namespace {

// The order in which waiting suspects of several stages take their turns.
int turn(FailedClip::Stage stage) {
    switch (stage) {
    case FailedClip::Stage::audio:
        return 0;
    case FailedClip::Stage::faces:
        return 1;
    case FailedClip::Stage::visual:
        return 2;
    }
    return 2;
}

} // namespace

bool quietForSuspect(const Indexer::State& state, FailedClip::Stage stage) {
    // Speakers have no suspects of their own, so a single clip in their queue holds a suspect
    // back; for proxies just the one being made counts.
    if (state.lanesTaken > 0 || !state.audioWorking.empty() || state.facesCurrent || state.speakersCurrent ||
        state.proxyCurrent || !state.speakerQueue.empty())
        return false;
    // The stage's own queue is its pump's to order.
    const auto holdsBack = [&](const std::deque<ClipID>& queue, FailedClip::Stage of) {
        if (of == stage) return false;
        const std::unordered_set<ClipID>& alone = state.*suspectsOf(of);
        // An ordinary clip holds back a suspect of another stage. Between suspects the lower turn
        // wins: one waiting for audio (0) holds back one for faces (1), but not the reverse, so
        // the two cannot block each other.
        return std::any_of(queue.begin(), queue.end(),
                           [&](ClipID id) { return !alone.contains(id) || turn(of) < turn(stage); });
    };
    return !holdsBack(state.queue, FailedClip::Stage::visual) &&
           !holdsBack(state.audioQueue, FailedClip::Stage::audio) &&
           !holdsBack(state.faceQueue, FailedClip::Stage::faces);
}

bool suspectUnderWay(const Indexer::State& state) {
    // Several clips may be in audio work at once, so all are searched, whereas faces have one
    // current clip.
    return std::any_of(state.audioWorking.begin(), state.audioWorking.end(),
                       [&](ClipID id) { return state.hearAlone.contains(id); }) ||
           (state.facesCurrent && state.facesAlone.contains(*state.facesCurrent));
}

void endSuspectRun(Indexer& indexer, ClipID id, FailedClip::Stage stage) {
    // Waiting for its file to be written whole, it has not run yet.
    if (!indexer.withState([&](Indexer::State& state) {
            return (state.*suspectsOf(stage)).contains(id) && !state.copying.contains(id);
        }))
        return;
    // Stays false when the store read throws, so the clip remains a suspect and runs alone again.
    // The read lies between two separate takings of the lock, so other pumps are not held up by
    // the store.
    bool ended = false;
    dropFailure("read a clip run alone", [&] {
        const std::optional<Clip> row = clip(*indexer.store, id);
        const auto stateOf = [&](const Clip& read) {
            switch (stage) {
            case FailedClip::Stage::visual:
                return read.indexState;
            case FailedClip::Stage::audio:
                return read.audioState;
            case FailedClip::Stage::faces:
                return read.faceState;
            }
            return read.indexState;
        };
        ended = !row || stateOf(*row) != IndexState::indexing;
    });
    if (ended) indexer.withState([&](Indexer::State& state) { (state.*suspectsOf(stage)).erase(id); });
}

void emitProgress(Indexer& indexer) {
    const LaneTuner::Instant now = indexer.clock.now();
    // Computed and emitted under one lock, so listeners get events in the order the state changed.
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
    // Only marks the clip; a caller that wants listeners to see it at once must emit progress
    // itself.
    indexer.withState([&](Indexer::State& state) { state.unreachable.insert(id); });
}

void releaseClaim(Indexer& indexer, ClipID id) {
    // Callers such as waitOutHold carry on after this, so an exception must not keep them from
    // queueing the clip again.
    dropFailure("release a claim", [&] { releaseClip(*indexer.store, id, indexer.me); });
}

std::filesystem::path analysisAudio(const Indexer& indexer, ClipID id) { return indexer.proxy.audioCAF(id); }

} // namespace tarnix
