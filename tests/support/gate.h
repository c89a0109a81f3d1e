#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarnix::testing {

// Where a fake's work on another thread can be kept waiting, as a slow model
// load keeps a real one: while the gate is held, pass() waits until
// release(). A wait lasts a minute at most, so that a fault making the wait on
// the very thread meant to release it fails its test rather than hanging it.
class Gate {
public:
    static constexpr std::chrono::minutes longest{1};

    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // Counts the arrival, then waits while the gate is held.
    void pass() {
        std::unique_lock lock(mutex_);
        ++arrivals_;
        changed_.notify_all();
        changed_.wait_for(lock, longest, [&] { return !held_; });
    }
    int arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    // Waits until `count` have arrived; answers whether they have.
    bool awaitArrivals(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, longest, [&] { return arrivals_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    int arrivals_ = 0;
};

} // namespace tarnix::testing
