#pragma once

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace tarnix::testing {

// How live the GUI thread stays: a timer ticks on it every 16 ms, as a
// window's animation would, and the longest wait between two ticks is kept.
// The ticks come while the thread runs its events.
class TickMeter {
public:
    using Clock = std::chrono::steady_clock;

    TickMeter() {
        timer_.setInterval(16);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.start();
    }

    Clock::duration longest() const { return longest_; }

private:
    QTimer timer_;
    Clock::time_point last_ = Clock::now();
    Clock::duration longest_{};
};

} // namespace tarnix::testing
