#include "core/indexing/studio_holds.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "core/indexing/stage_support.h"
#include "core/studio/user_message.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/text.h"
#include "store/claims.h"
#include "store/sqlite_error.h"

namespace tarnix {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::steady_clock::duration firstHoldWait = 1s;
constexpr std::chrono::steady_clock::duration longestHoldWait = 16s;
// How long a clip held by another claimant of this process waits before it
// is tried again.
constexpr std::chrono::milliseconds sameProcessRetry{500};

const char* holdCause(StudioHold hold) {
    return hold == StudioHold::busy ? "another process holds the studio's write lock" : "the studio's disk is full";
}

} // namespace

std::optional<StudioHold> studioHold(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SQLiteError& store) {
        if (store.isBusy()) return StudioHold::busy;
        if (store.isFull()) return StudioHold::diskFull;
        return std::nullopt;
    } catch (const std::system_error& system) {
        // The analysis audio, the previews and the speakers' decoded sound
        // are written by indexing itself: no room for them is no fault of
        // the clip's either.
        if (system.code() == std::errc::no_space_on_device) return StudioHold::diskFull;
        return std::nullopt;
    } catch (...) {
        // Anything else is the clip's own failure.
        return std::nullopt;
    }
}

void waitOutHold(Indexer& indexer, std::deque<ClipID> Indexer::State::*queue, ClipID id, StudioHold hold,
                 std::exception_ptr error, std::stop_token stop) {
    // Handed back first: the claim lapses by itself should this write fail
    // too, and this process may claim its own clip again.
    releaseClaim(indexer, id);
    const std::optional<std::string> sentence =
        hold == StudioHold::diskFull ? std::optional(userMessage(error)) : std::nullopt;
    const auto [began, wait] = indexer.withState([&](Indexer::State& state) {
        const bool first = !state.hold;
        state.hold = hold;
        state.holdWait = first ? firstHoldWait : std::min(2 * state.holdWait, longestHoldWait);
        state.holdSentence = sentence;
        // A visual lane's clip leaves its lane; the other stages have none.
        state.run.inFlight.erase(id);
        std::deque<ClipID>& waiting = state.*queue;
        if (std::find(waiting.begin(), waiting.end(), id) == waiting.end()) waiting.push_front(id);
        return std::pair{first, state.holdWait};
    });
    if (began)
        indexer.log.notice(format("indexing waits: %s (clip %lld is tried again, as are the clips after it)",
                                  holdCause(hold), static_cast<long long>(id.raw)));
    emitProgress(indexer);
    indexer.clock.sleep(wait, stop);
}

bool heldBack(Indexer& indexer, std::deque<ClipID> Indexer::State::*queue, ClipID id, std::exception_ptr error,
              std::stop_token stop) {
    const std::optional<StudioHold> hold = studioHold(error);
    if (!hold) return false;
    waitOutHold(indexer, queue, id, *hold, error, stop);
    return true;
}

void holdLifted(Indexer& indexer) {
    const std::optional<StudioHold> ended = indexer.withState([](Indexer::State& state) {
        const std::optional<StudioHold> was = state.hold;
        state.hold.reset();
        state.holdWait = {};
        state.holdSentence.reset();
        return was;
    });
    if (!ended) return;
    indexer.log.notice(*ended == StudioHold::busy ? "indexing goes on: the studio's write lock is free again"
                                                  : "indexing goes on: the studio's disk takes writes again");
    emitProgress(indexer);
}

StageClaim claimForStage(Indexer& indexer, std::deque<ClipID> Indexer::State::*queue, ClipID id, std::stop_token stop) {
    try {
        const bool claimed = claimClip(*indexer.store, id, indexer.me, indexer.clock.wall());
        holdLifted(indexer);
        return claimed ? StageClaim::taken : StageClaim::heldElsewhere;
    } catch (...) {
        return heldBack(indexer, queue, id, std::current_exception(), stop) ? StageClaim::heldBack
                                                                            : StageClaim::heldElsewhere;
    }
}

bool heldInThisProcessAwhile(Indexer& indexer, ClipID id, std::stop_token stop) {
    bool here = false;
    dropFailure("check a claim",
                [&] { here = heldInThisProcess(*indexer.store, id, indexer.me, indexer.clock.wall()); });
    if (here) indexer.clock.sleep(sameProcessRetry, stop);
    return here;
}

} // namespace tarnix
