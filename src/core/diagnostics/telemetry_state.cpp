#include "core/diagnostics/telemetry_state.h"

#include <condition_variable>
#include <mutex>

namespace tarnix {

void MainTimer::start(MainQueue& queue, std::chrono::steady_clock::duration delay, std::function<void()> work) {
    cancel();
    auto cancelled = std::make_shared<bool>(false);
    cancelled_ = cancelled;
    waiting_ = std::jthread([&queue, delay, cancelled, work = std::move(work)](std::stop_token stop) mutable {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        if (wake.wait_for(lock, stop, delay, [] { return false; }) || stop.stop_requested()) return;
        // The flag is read on the main thread, where cancel() sets it, so a
        // cancel after this post still wins.
        queue.post([cancelled, work = std::move(work)] {
            if (*cancelled) return;
            *cancelled = true;
            work();
        });
    });
}

void MainTimer::cancel() {
    if (cancelled_) *cancelled_ = true;
    cancelled_.reset();
    if (waiting_.joinable()) {
        waiting_.request_stop();
        // From inside its own work the thread has already posted and ended.
        if (waiting_.get_id() != std::this_thread::get_id())
            waiting_.join();
        else
            waiting_.detach();
    }
}

} // namespace tarnix
