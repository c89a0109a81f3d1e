#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <thread>

#include <ATen/Parallel.h>
#include <cblas.h>

#include "platform/inference_threads.h"
#include "platform/torch_runtime.h"

namespace tarnix {
namespace {

int cores() {
    cpu_set_t set;
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    return CPU_COUNT(&set);
}

// The team a thread that starts after the call gets, as an inference
// thread of the indexer would.
int teamOfANewThread() {
    int team = 0;
    std::thread([&] { team = at::get_num_threads(); }).join();
    return team;
}

TEST(InferenceThreads, ComputeThreadsNeverOutnumberTheCores) {
    torchRuntime();
    const int all = cores();
    struct Case {
        const char* name;
        int threads;
        int each;
    };
    const Case cases[] = {
        {"one thread has every core", 1, all},
        {"two threads share them", 2, std::max(1, all / 2)},
        {"three threads leave the remainder idle", 3, std::max(1, all / 3)},
        {"as many threads as cores", all, 1},
        {"more threads than cores still compute on one each", 2 * all, 1},
        {"no threads counts as one", 0, all},
    };
    for (const Case& c : cases) {
        setInferenceThreads(c.threads);
        EXPECT_EQ(openblas_get_num_threads(), c.each) << c.name;
        EXPECT_EQ(teamOfANewThread(), c.each) << c.name;
    }
    EXPECT_EQ(at::get_num_interop_threads(), 1);
}

// The runtime loads with the first model, after the launch has shared the
// cores out.
TEST(InferenceThreads, ACountGivenBeforeTheRuntimeLoadsHoldsOnceItLoads) {
    const int each = std::max(1, cores() / 2);
    setInferenceThreads(2);
    torchRuntime();
    EXPECT_EQ(teamOfANewThread(), each);
    EXPECT_EQ(at::get_num_interop_threads(), 1);
}

} // namespace
} // namespace tarnix
