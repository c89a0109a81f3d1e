#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

#include "domain/base/main_queue.h"

namespace tarnix {

// Threads for the service's slow input and output (model loads, report
// posts, store reads for a fold), so that the thread the service lives on
// never waits on them. Each piece of work gets a thread of its own; a
// thread that has ended is joined at the next start. Freeing the set asks
// every running piece to stop and waits for it: work that may take long
// watches its stop token.
class BackgroundWork {
public:
    BackgroundWork() = default;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;
    ~BackgroundWork();

    // A piece that ends when asked (a copy, which then removes what it
    // wrote) is one askToStop waits for.
    void start(std::function<void(std::stop_token)> work, bool endsWhenAsked = false);
    // No piece runs: what they handed to a queue is in it by then.
    bool idle();
    // Asks every running piece to stop and waits, up to the patience, for
    // those that end when asked; what cannot stop (a model load) runs on.
    // Whether they all ended in time.
    bool askToStop(std::chrono::milliseconds patience);
    // Asks every running piece to stop and waits for them all.
    void stopAll();

private:
    struct Running {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
        bool endsWhenAsked = false;
    };
    std::mutex mutex_;
    std::condition_variable pieceEnded_;
    std::list<Running> running_;
};

// Runs `work` (taking a stop token, returning a value or throwing) on a
// thread of `background` and hands its outcome to `then` on the thread
// behind `queue`, as a ready future whose get() gives the value or throws
// the error. `then` runs only while `alive` has not expired: the owner that
// made the call may have gone meanwhile. `endsWhenAsked` as for start.
template <class Work, class Then>
void runInBackground(BackgroundWork& background, MainQueue& queue, std::weak_ptr<bool> alive, Work work, Then then,
                     bool endsWhenAsked = false) {
    using Result = std::invoke_result_t<Work&, std::stop_token>;
    background.start(
        [&queue, alive = std::move(alive), work = std::move(work),
         then = std::move(then)](std::stop_token stop) mutable {
            std::promise<Result> promise;
            try {
                if constexpr (std::is_void_v<Result>) {
                    work(stop);
                    promise.set_value();
                } else {
                    promise.set_value(work(stop));
                }
            } catch (...) {
                promise.set_exception(std::current_exception());
            }
            // Shared because queued work must be copyable.
            auto outcome = std::make_shared<std::future<Result>>(promise.get_future());
            auto handOver = std::make_shared<Then>(std::move(then));
            queue.post([alive, outcome, handOver] {
                if (alive.lock()) (*handOver)(std::move(*outcome));
            });
        },
        endsWhenAsked);
}

} // namespace tarnix
