/*
 * Runs queued work on threads started on demand: start queues a piece under the mutex, and serve,
 * the loop of each thread, takes the oldest piece and runs it unlocked.
 */
#include "core/studio/work_pool.h"

#include <algorithm>
#include <utility>

#include "domain/base/cores.h"

namespace tarnix {

WorkPool::WorkPool(std::int64_t threads, int niceSteps)
    : limit_(std::size_t(std::max<std::int64_t>(threads, 1))), niceSteps_(niceSteps) {}

WorkPool::~WorkPool() {
    // jthreads ask to stop before they join; asking all first lets them
    // wind down together.
    for (std::jthread& thread : threads_) thread.request_stop();
    threads_.clear();
}

void WorkPool::start(std::function<void(std::stop_token)> work) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(work));
    // A woken thread counts as waiting until it takes its piece, so the whole queue is weighed
    // against the waiting threads.
    if (queued_.size() > waiting_ && threads_.size() < limit_)
        threads_.emplace_back([this](std::stop_token stop) { serve(stop); });
    else
        wake_.notify_one();
}

std::int64_t WorkPool::threadCount() {
    std::lock_guard lock(mutex_);
    return std::int64_t(threads_.size());
}

void WorkPool::serve(std::stop_token stop) {
    lowerThreadPriority(niceSteps_);
    while (true) {
        std::function<void(std::stop_token)> work;
        {
            std::unique_lock lock(mutex_);
            ++waiting_;
            const bool given = wake_.wait(lock, stop, [this] { return !queued_.empty(); });
            --waiting_;
            // On a stop the wait still returns true if pieces are queued, so the token is tested
            // as well.
            if (!given || stop.stop_requested()) return;
            work = std::move(queued_.front());
            queued_.pop_front();
        }
        work(stop);
    }
}

} // namespace tarnix
