#include "domain/numeric/parallel_ranges.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace tarnix {

namespace {

std::atomic<std::size_t> threadCount{std::max(1u, std::thread::hardware_concurrency())};

// Set on the threads that run a step's ranges: a step started from inside
// one runs there and then, as the pool's threads are all taken.
thread_local bool inStep = false;

// Threads started once and parked between steps: a search takes several
// steps of a few milliseconds each, and starting threads for every one of
// them cost more than some of the steps themselves.
class WorkerPool {
public:
    ~WorkerPool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        // Each worker sees the stop and is joined as workers_ goes, first
        // of the members: none outlives the pool.
        wake_.notify_all();
    }

    // A child forked from this process holds none of its workers.
    bool ownedHere() const { return getpid() == process_; }

    // Runs task(r) for every r in [0, ranges), on the calling thread and
    // threads − 1 workers, each taking the next range when done with one.
    // One step at a time: a search on another thread waits for the step
    // before it.
    void run(std::size_t ranges, std::size_t threads, const std::function<void(std::size_t)>& task) {
        const std::lock_guard step(stepMutex_);
        inStep = true;
        const struct StepEnd {
            ~StepEnd() { inStep = false; }
        } stepEnd;
        {
            std::lock_guard lock(mutex_);
            while (workers_.size() < threads - 1)
                workers_.emplace_back([this, number = workers_.size()] { work(number); });
            task_ = &task;
            ranges_ = ranges;
            helpers_ = threads - 1;
            pending_ = helpers_;
            next_ = 0;
            ++generation_;
        }
        wake_.notify_all();
        takeRanges();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return pending_ == 0; });
        task_ = nullptr;
    }

private:
    void work(std::size_t number) {
        inStep = true;
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            if (number >= helpers_) continue;
            lock.unlock();
            takeRanges();
            lock.lock();
            if (--pending_ == 0) done_.notify_one();
        }
    }

    void takeRanges() {
        for (std::size_t r = next_++; r < ranges_; r = next_++) (*task_)(r);
    }

    const pid_t process_ = getpid();
    std::mutex stepMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(std::size_t)>* task_ = nullptr;
    std::size_t ranges_ = 0;
    std::size_t helpers_ = 0; // the workers this step wakes
    std::size_t pending_ = 0; // of those, the ones still taking ranges
    std::atomic<std::size_t> next_ = 0;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
    std::vector<std::jthread> workers_; // last, so the workers are joined before the state they read goes
};

WorkerPool& pool() {
    static WorkerPool workers;
    return workers;
}

} // namespace

std::size_t searchThreads() { return threadCount.load(); }

void setSearchThreads(std::size_t threads) { threadCount = std::max<std::size_t>(threads, 1); }

void forEachRange(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& body) {
    // More ranges than threads, so that a thread the machine holds back
    // leaves its share to the others instead of keeping every one waiting.
    constexpr std::size_t rangesPerThread = 4;
    const std::size_t ranges =
        std::min(searchThreads() * rangesPerThread, std::max<std::size_t>(count / std::max<std::size_t>(grain, 1), 1));
    const std::size_t threads = std::min(searchThreads(), ranges);
    if (threads <= 1 || inStep || !pool().ownedHere()) {
        if (count > 0) body(0, count);
        return;
    }
    std::vector<std::exception_ptr> errors(ranges);
    const std::function<void(std::size_t)> task = [&](std::size_t r) {
        try {
            body(count * r / ranges, count * (r + 1) / ranges);
        } catch (...) {
            errors[r] = std::current_exception();
        }
    };
    pool().run(ranges, threads, task);
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

} // namespace tarnix
