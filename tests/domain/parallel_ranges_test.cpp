/*
 * Exercises forEachRange, which splits a number of items into ranges and runs them on a shared set
 * of threads. Most tests count visits per item in atomics, because ranges may run at the same
 * time, and then require an exact count. The thread count is global state, so each test sets it
 * through a guard that puts the old value back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "domain/numeric/parallel_ranges.h"

namespace tarnix {
namespace {

// Restores the thread count a test changes.
struct ThreadCount {
    // The initialiser reads the old count before the body sets the new one; the other way round,
    // the destructor would restore the test's own value.
    explicit ThreadCount(std::size_t threads) : before(searchThreads()) { setSearchThreads(threads); }
    ~ThreadCount() { setSearchThreads(before); }
    std::size_t before;
};

// Every item visited exactly once, whatever the pool did in earlier steps.
void expectEachOnce(const std::vector<std::atomic<int>>& visits) {
    for (std::size_t i = 0; i < visits.size(); ++i) ASSERT_EQ(visits[i].load(), 1) << "item " << i;
}

TEST(ParallelRanges, CoversEveryItemOnceForEachThreadCount) {
    // The count goes up, down and up again, so the pool has to cope with both growing and
    // shrinking between steps.
    for (const std::size_t threads : {1, 3, 8, 2, 8}) {
        const ThreadCount count(threads);
        // Covers no items at all, fewer items than one range of 10, and sizes such as 99 and 4097
        // that leave a short last range.
        for (const std::size_t items : {0, 1, 99, 1000, 4097}) {
            std::vector<std::atomic<int>> visits(items);
            forEachRange(items, 10, [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) ++visits[i];
            });
            expectEachOnce(visits);
        }
    }
}

TEST(ParallelRanges, RethrowsARangesErrorOnceEveryRangeHasEnded) {
    const ThreadCount count(4);
    std::atomic<int> ended = 0;
    const auto failing = [&](std::size_t begin, std::size_t) {
        // Range 0 fails at once while the other ranges sleep, so the error exists before they have
        // ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(begin == 0 ? 0 : 20));
        ++ended;
        if (begin == 0) throw std::runtime_error("range failed");
    };
    EXPECT_THROW(forEachRange(400, 100, failing), std::runtime_error);
    // The 400 items make four ranges of 100, and each counts itself before it can throw. Fewer
    // than 4 would mean the call returned while a range could still use these locals.
    EXPECT_EQ(ended.load(), 4);
    // The pool goes on serving steps after a failed one.
    std::vector<std::atomic<int>> visits(400);
    forEachRange(400, 100, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) ++visits[i];
    });
    expectEachOnce(visits);
}

TEST(ParallelRanges, AStepInsideARangeRunsOnItsThread) {
    const ThreadCount count(4);
    std::vector<std::atomic<int>> visits(400 * 400);
    forEachRange(400, 100, [&](std::size_t begin, std::size_t end) {
        for (std::size_t row = begin; row < end; ++row) {
            const std::thread::id outer = std::this_thread::get_id();
            forEachRange(400, 10, [&](std::size_t from, std::size_t to) {
                // The inner step must stay on the thread that runs the outer range, rather than
                // hand its ranges to the pool.
                EXPECT_EQ(std::this_thread::get_id(), outer);
                for (std::size_t column = from; column < to; ++column) ++visits[row * 400 + column];
            });
        }
    });
    expectEachOnce(visits);
}

TEST(ParallelRanges, StepsFromSeveralThreadsTakeTurns) {
    const ThreadCount count(4);
    std::vector<std::vector<std::atomic<int>>> visits(6);
    // Atomics cannot be copied, so each list is built at its full size and moved into place.
    for (auto& list : visits) list = std::vector<std::atomic<int>>(5000);
    std::vector<std::jthread> callers;
    for (std::size_t c = 0; c < visits.size(); ++c)
        callers.emplace_back([&, c] {
            for (int step = 0; step < 20; ++step)
                forEachRange(5000, 100, [&](std::size_t begin, std::size_t end) {
                    for (std::size_t i = begin; i < end; ++i) ++visits[c][i];
                });
        });
    // Destroying the jthreads joins them, so the counts below are read after all 20 steps of each
    // caller.
    callers.clear();
    for (const auto& list : visits)
        for (const auto& visit : list) ASSERT_EQ(visit.load(), 20);
}

} // namespace
} // namespace tarnix
