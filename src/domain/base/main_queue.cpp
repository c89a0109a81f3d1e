/*
 * Runs posted work on whichever thread calls run or drain. The mutex guards the queue but is
 * released before an item runs, so work may itself post or stop.
 */
#include "domain/base/main_queue.h"

#include <utility>

namespace tarnix {

void LoopMainQueue::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void LoopMainQueue::run() {
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !work_.empty(); });
            // A stop counts only once the queue is empty. Clearing the flag lets run be called
            // again.
            if (work_.empty()) {
                stopping_ = false;
                return;
            }
            next = std::move(work_.front());
            work_.pop_front();
        }
        next();
    }
}

void LoopMainQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
}

int LoopMainQueue::drain() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        // Items posted while these run wait for a later call.
        ready.swap(work_);
    }
    for (auto& work : ready) work();
    return static_cast<int>(ready.size());
}

} // namespace tarnix
