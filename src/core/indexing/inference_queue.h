#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "domain/footage/picture.h"
#include "media/embed/embedder.h"

namespace tarnix {

// Lets many indexing lanes share one picture embedder: each lane hands over
// single pictures, and a few threads of the queue's own take the waiting
// pictures oldest first, up to one batch per embedder call, and answer each
// lane with its own vector.
//
// Worker threads exist only while there is work: embed starts them, never
// more than `threads` at once, and each ends after `idle` without a request.
// How many cores a model call may use is shared out process-wide by the
// application (setInferenceThreads of the platform, given the sum of the
// inference and rerank threads) before the first picture arrives; the core
// never sets it.
class InferenceQueue {
public:
    // The cost of the successful batches since construction or the last
    // drain.
    struct Cost {
        double embedMs = 0;
        std::int64_t pictures = 0;
        std::int64_t batches = 0;

        bool operator==(const Cost&) const = default;
    };

    // A thread count below 1 counts as 1; a linger of 0 or below means a
    // worker never waits for a batch to fill. Starts no thread.
    InferenceQueue(std::shared_ptr<const Embedder> embedder, std::int64_t threads, std::chrono::milliseconds linger,
                   std::chrono::milliseconds idle = std::chrono::seconds(2));
    // Pictures already handed over are still embedded; then the workers are
    // joined.
    ~InferenceQueue();
    InferenceQueue(const InferenceQueue&) = delete;
    InferenceQueue& operator=(const InferenceQueue&) = delete;

    // The picture's vector, or the error of the embedder call that carried
    // it. Once handed over a picture is always embedded, even when nobody
    // waits for the answer any more.
    std::future<std::vector<float>> embed(Picture picture);

    // The totals, set back to zero in the same step; never waits for a
    // running model call.
    Cost drainCost();

    std::int64_t batch() const { return batch_; }
    std::int64_t threads() const { return threads_; }
    std::chrono::milliseconds linger() const { return linger_; }
    // Worker threads started and not yet ended.
    std::int64_t workers() const;

private:
    struct Request {
        Picture picture;
        std::promise<std::vector<float>> answer;
    };
    struct Worker {
        std::thread thread;
        bool ended = false;
    };

    void work(Worker& self);
    void runBatch(std::vector<Request> requests);

    const std::shared_ptr<const Embedder> embedder_;
    const std::int64_t batch_;
    const std::chrono::milliseconds linger_;
    const std::int64_t threads_;
    const std::chrono::milliseconds idle_;

    mutable std::mutex mutex_;
    std::condition_variable condition_;
    std::deque<Request> waiting_;
    std::int64_t workerCount_ = 0;
    bool stopping_ = false;
    // Ended workers are joined when the next one starts, so the list stays
    // as short as the thread limit.
    std::list<Worker> workers_;

    std::mutex costMutex_;
    Cost spent_;
};

} // namespace tarnix
