#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

#include "core/indexing/indexer.h"
#include "core/indexing/progress.h"
#include "support/deadline.h"

namespace tarnix::testing {

// The stream's events up to and including the indexer's going idle; fails
// the test when it is not idle within `limit`.
inline std::vector<IndexEvent> gatherUntilIdle(IndexEventStream& stream, std::chrono::seconds limit) {
    const Deadline deadline(limit);
    std::vector<IndexEvent> gathered;
    while (std::optional<IndexEvent> event = stream.next(deadline.token())) {
        gathered.push_back(*event);
        if (std::holds_alternative<IndexEvent::Idle>(event->value)) return gathered;
    }
    ADD_FAILURE() << "the indexer never went idle";
    return gathered;
}

// The real clock, whose waits are cut short: a hold's wait of seconds
// passes in a few milliseconds.
inline IndexerClock hurriedClock() {
    IndexerClock clock = IndexerClock::system();
    clock.sleep = [wait = clock.sleep](std::chrono::steady_clock::duration duration, std::stop_token stop) {
        wait(std::min<std::chrono::steady_clock::duration>(duration, std::chrono::milliseconds(5)), stop);
    };
    return clock;
}

// The events of one kind among the gathered, in their order.
template <typename Event>
std::vector<Event> eventsOf(const std::vector<IndexEvent>& events) {
    std::vector<Event> found;
    for (const IndexEvent& event : events)
        if (const Event* match = std::get_if<Event>(&event.value)) found.push_back(*match);
    return found;
}

} // namespace tarnix::testing
