/*
 * Checks that posted work runs in order on the thread that calls run or drain, whichever thread
 * posted it.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "domain/base/main_queue.h"

namespace tarnix {
namespace {

TEST(LoopMainQueue, RunsWorkFromOtherThreadsInOrderOnTheRunningThread) {
    LoopMainQueue queue;
    const auto mainThread = std::this_thread::get_id();
    std::vector<int> seen;
    bool allOnMain = true;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i)
            queue.post([&, i] {
                seen.push_back(i);
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
            });
        // Posted last, so the stop runs after the hundred items before it.
        queue.post([&] { queue.stop(); });
    });
    queue.run();
    poster.join();
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_TRUE(allOnMain);
}

TEST(LoopMainQueue, DrainRunsOnlyWhatIsQueued) {
    LoopMainQueue queue;
    int ran = 0;
    queue.post([&] {
        ++ran;
        queue.post([&] { ++ran; });
    });
    // Work posted during a drain waits for the next one, so an item that reposts itself cannot
    // keep drain from returning.
    EXPECT_EQ(queue.drain(), 1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(queue.drain(), 1);
    EXPECT_EQ(ran, 2);
}

} // namespace
} // namespace tarnix
