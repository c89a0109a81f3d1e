#include "core/indexing/inference_queue.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "media/embed/embedder_error.h"

namespace tarnix {

namespace {

// Linux keeps 15 bytes of a thread name; the embedder's name at the end is
// what tells two queues apart, so the start is what goes.
std::string threadName(const std::string& embedderName) {
    constexpr std::size_t limit = 15;
    std::string full = "com.tarnix.inference." + embedderName;
    if (full.size() <= limit) return full;
    std::size_t start = full.size() - limit;
    // A cut inside a UTF-8 sequence would leave an invalid name.
    while (start < full.size() && (static_cast<unsigned char>(full[start]) & 0xC0) == 0x80) ++start;
    return full.substr(start);
}

} // namespace

InferenceQueue::InferenceQueue(std::shared_ptr<const Embedder> embedder, std::int64_t threads,
                               std::chrono::milliseconds linger, std::chrono::milliseconds idle)
    : embedder_(std::move(embedder)), batch_(std::max<std::int64_t>(1, embedder_->batchSize())), linger_(linger),
      threads_(std::max<std::int64_t>(1, threads)), idle_(idle) {}

InferenceQueue::~InferenceQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    condition_.notify_all();
    for (Worker& worker : workers_) worker.thread.join();
}

std::future<std::vector<float>> InferenceQueue::embed(Picture picture) {
    std::promise<std::vector<float>> answer;
    std::future<std::vector<float>> result = answer.get_future();
    std::lock_guard lock(mutex_);
    waiting_.push_back(Request{std::move(picture), std::move(answer)});
    if (workerCount_ >= threads_) {
        condition_.notify_one();
        return result;
    }
    ++workerCount_;
    // The signal may wake an idle worker first; the new one then finds
    // nothing and ends after its idle time.
    condition_.notify_one();
    workers_.remove_if([](Worker& worker) {
        // An ended worker has left the lock for good, so joining it here
        // cannot wait on us.
        if (worker.ended) worker.thread.join();
        return worker.ended;
    });
    Worker& worker = workers_.emplace_back();
    worker.thread = std::thread([this, &worker] { work(worker); });
    return result;
}

void InferenceQueue::work(Worker& self) {
    pthread_setname_np(pthread_self(), threadName(embedder_->name()).c_str());
    // Linux gives an unprivileged thread no higher class than its siblings,
    // so the workers run at the process's own priority.
    std::unique_lock lock(mutex_);
    while (true) {
        if (waiting_.empty()) {
            const auto deadline = std::chrono::steady_clock::now() + idle_;
            condition_.wait_until(lock, deadline, [this] { return !waiting_.empty() || stopping_; });
            if (waiting_.empty()) {
                --workerCount_;
                self.ended = true;
                return;
            }
        }
        if (batch_ >= 2 && std::ssize(waiting_) < batch_ && linger_.count() > 0 && !stopping_) {
            const auto deadline = std::chrono::steady_clock::now() + linger_;
            condition_.wait_until(lock, deadline, [this] { return std::ssize(waiting_) >= batch_ || stopping_; });
        }
        const auto count = std::min<std::int64_t>(std::ssize(waiting_), batch_);
        std::vector<Request> taken;
        taken.reserve(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i) {
            taken.push_back(std::move(waiting_.front()));
            waiting_.pop_front();
        }
        lock.unlock();
        runBatch(std::move(taken));
        lock.lock();
    }
}

void InferenceQueue::runBatch(std::vector<Request> requests) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<Picture> pictures;
    pictures.reserve(requests.size());
    for (Request& request : requests) pictures.push_back(std::move(request.picture));
    std::vector<std::vector<float>> vectors;
    try {
        vectors = embedder_->embedPictures(pictures);
    } catch (...) {
        for (Request& request : requests) request.answer.set_exception(std::current_exception());
        return;
    }
    if (vectors.size() != requests.size()) {
        const auto error = std::make_exception_ptr(EmbedderError::badOutput(
            std::to_string(vectors.size()) + " vectors for " + std::to_string(requests.size()) + " pictures"));
        for (Request& request : requests) request.answer.set_exception(error);
        return;
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard lock(costMutex_);
        spent_.embedMs += elapsed.count();
        spent_.pictures += std::ssize(requests);
        spent_.batches += 1;
    }
    for (std::size_t i = 0; i < requests.size(); ++i) requests[i].answer.set_value(std::move(vectors[i]));
}

InferenceQueue::Cost InferenceQueue::drainCost() {
    std::lock_guard lock(costMutex_);
    return std::exchange(spent_, Cost{});
}

std::int64_t InferenceQueue::workers() const {
    std::lock_guard lock(mutex_);
    return workerCount_;
}

} // namespace tarnix
