#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace tarnix {

// A bounded set of threads for work there can be far more of than cores,
// such as the pictures of a grid scrolled through thousands of results:
// pieces queue in the order they come and at most `threads` run at once.
// Threads start as work comes, up to the bound, and each lowers its
// priority once by `niceSteps`. A piece whose caller has lost interest
// still runs, with the stop token its caller watches, and returns early.
// Freeing the pool asks the running pieces to stop, waits for them, and
// drops the queued ones unrun.
class WorkPool {
public:
    WorkPool(std::int64_t threads, int niceSteps);
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;
    ~WorkPool();

    // The token the work gets stops when the pool goes.
    void start(std::function<void(std::stop_token)> work);
    // The threads started so far: never more than the bound.
    std::int64_t threadCount();

private:
    void serve(std::stop_token stop);

    const std::size_t limit_;
    const int niceSteps_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::function<void(std::stop_token)>> queued_;
    std::size_t waiting_ = 0;
    // Last: the threads stop and join before the queue they read goes.
    std::vector<std::jthread> threads_;
};

} // namespace tarnix
