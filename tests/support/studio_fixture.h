#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/indexing/indexer.h"
#include "core/studio/studio.h"
#include "domain/base/log.h"
#include "domain/base/main_queue.h"
#include "store/studio_store.h"
#include "support/logs.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"
#include "support/test_adapters.h"

namespace tarnix::testing {

// Runs the queue's work until the condition holds or a minute has passed, and
// answers whether it holds: for work the studio hands to threads of its own.
template <class Condition>
bool drainUntil(LoopMainQueue& queue, Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        queue.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

// The system's time, except that a sleep of the `held` length lasts until
// the test releases it (or the studio stops it). With a start given, the
// wall clock reads that start plus one held length per released sleep.
struct HeldSleeps {
    explicit HeldSleeps(std::chrono::steady_clock::duration held, std::optional<Date> start = std::nullopt)
        : held(held), start(start) {}

    const std::chrono::steady_clock::duration held;
    const std::optional<Date> start;
    std::mutex mutex;
    std::condition_variable_any changed;
    int asked = 0;
    int released = 0;

    IndexerClock clock() {
        IndexerClock clock = IndexerClock::system();
        clock.sleep = [this, system = clock.sleep](std::chrono::steady_clock::duration duration, std::stop_token stop) {
            if (duration != held) return system(duration, stop);
            std::unique_lock lock(mutex);
            const int ticket = ++asked;
            changed.notify_all();
            changed.wait(lock, stop, [&] { return released >= ticket; });
        };
        if (start)
            clock.wall = [this] {
                std::lock_guard lock(mutex);
                return Date{start->secondsSince1970 + released * std::chrono::duration<double>(held).count()};
            };
        return clock;
    }

    int sleepsAsked() {
        std::lock_guard lock(mutex);
        return asked;
    }

    void releaseOne() {
        {
            std::lock_guard lock(mutex);
            ++released;
        }
        changed.notify_all();
    }
};

// A real studio in a temporary folder with the service on a plain loop.
struct StudioService {
    explicit StudioService(StudioAdapters adapters = plainAdapters(), IndexerOptions indexing = {})
        : studio{store, std::move(adapters), queue, std::move(indexing)} {}

    TempDir dir;
    LoopMainQueue queue;
    std::shared_ptr<StudioStore> store = std::make_shared<StudioStore>(dir / "Test.tarnixstudio" / "Studio.sqlite");
    Studio studio;
};

} // namespace tarnix::testing
