#include <gtest/gtest.h>

#include "domain/base/cores.h"

// The main of the engine's test programs. Their threads keep the priority
// they start with: the tests run many programs at once, where a worker that
// stepped down would wait behind every other program's threads, not behind
// its own process's alone as it does in the application. A test of the
// lowering itself turns it back on (support/thread_priorities.h).
int main(int argc, char** argv) {
    tarnix::setThreadPriorityLowering(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
