#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tarnix::testing {

// A stop token requested once `limit` has passed, so that a wait on other
// threads ends, failing its test, instead of hanging it.
class Deadline {
public:
    explicit Deadline(std::chrono::steady_clock::duration limit)
        : watchdog_([this, limit](std::stop_token done) {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              if (!wake.wait_for(lock, done, limit, [] { return false; })) source_.request_stop();
          }) {}

    std::stop_token token() const { return source_.get_token(); }

private:
    std::stop_source source_;
    std::jthread watchdog_;
};

} // namespace tarnix::testing
