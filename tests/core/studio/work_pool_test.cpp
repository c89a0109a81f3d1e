/*
 * Checks that a pool runs all its pieces within its thread bound, and that freeing it stops the
 * running piece and drops the waiting one. Both tests hold pieces at a known point, one with a
 * gate and one with a stop token.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "core/studio/work_pool.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

TEST(WorkPool, EveryPieceRunsWithNoMoreAtOnceThanItsBound) {
    // Guards the three counters and the gate, which the pieces and the test share.
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0, most = 0, ran = 0;
    bool open = false;
    {
        WorkPool pool(3, 0);
        for (int piece = 0; piece < 40; ++piece)
            pool.start([&](std::stop_token) {
                std::unique_lock lock(mutex);
                most = std::max(most, ++running);
                changed.notify_all();
                // Holds the piece in its slot until the gate opens. Waiting releases the mutex, so
                // others can get in and be counted.
                changed.wait(lock, [&] { return open; });
                --running;
                ++ran;
                changed.notify_all();
            });
        std::unique_lock lock(mutex);
        // The bound is reached while the gate is shut, and never passed.
        ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return running == 3; }));
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(running, 3);
        EXPECT_EQ(pool.threadCount(), 3);
        open = true;
        changed.notify_all();
        ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return ran == 40; }));
    }
    EXPECT_EQ(most, 3);
}

TEST(WorkPool, FreeingItStopsWhatRunsAndDropsWhatWaits) {
    std::atomic<bool> stopped = false, queuedRan = false;
    {
        WorkPool pool(1, 0);
        std::promise<void> started;
        pool.start([&](std::stop_token stop) {
            started.set_value();
            while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
            stopped = true;
        });
        pool.start([&](std::stop_token) { queuedRan = true; });
        // Waits until the first piece occupies the only thread. Freed earlier, the pool could drop
        // that piece as well, and stopped would stay false.
        started.get_future().wait();
    }
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(queuedRan);
}

} // namespace
} // namespace tarnix
