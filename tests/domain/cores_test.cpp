#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "domain/base/cores.h"
#include "support/thread_priorities.h"

namespace tarnix {
namespace {

int niceOf(pid_t thread) { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread)); }

// Only the calling thread yields: the process's other threads keep their
// priority, and the lowest priority is as far as it goes.
TEST(Cores, LowerThreadPriorityTouchesTheCallingThreadOnly) {
    const testing::LoweredThreadPriorities lowering;
    const pid_t main = ::gettid();
    const int before = niceOf(main);
    int lowered = 0, bottom = 0, mainDuring = 0;
    std::thread([&] {
        const pid_t self = ::gettid();
        const int start = niceOf(self);
        lowerThreadPriority(3);
        lowered = niceOf(self) - start;
        mainDuring = niceOf(main);
        lowerThreadPriority(40);
        bottom = niceOf(self);
    }).join();
    EXPECT_EQ(lowered, std::min(3, 19 - before));
    EXPECT_EQ(mainDuring, before);
    EXPECT_EQ(bottom, 19);
    EXPECT_EQ(niceOf(main), before);
}

} // namespace
} // namespace tarnix
