#include "app/kit/task_clock.h"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

namespace tarnix {

namespace {

double bootSeconds() {
    timespec time{};
    ::clock_gettime(CLOCK_BOOTTIME, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// Qt's timers count on the monotonic clock, which stops while the computer
// sleeps: the alarm looks at the boot clock at least once a second, so that
// a sleep counts as time gone by.
class ContinuousAlarm final : public TaskClock::Alarm {
public:
    ContinuousAlarm(double seconds, std::function<void()> wake)
        : deadline_(bootSeconds() + seconds), wake_(std::move(wake)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
        arm();
    }

private:
    void arm() {
        const double left = std::max(0.0, deadline_ - bootSeconds());
        timer_.start(int(std::ceil(std::min(left, 1.0) * 1000)));
    }

    void check() {
        if (bootSeconds() < deadline_) return arm();
        // Outside the timer's own signal, since the wake may free this alarm,
        // and only while it lives.
        QTimer::singleShot(0, &timer_, [this] {
            const std::function<void()> wake = std::move(wake_);
            wake();
        });
    }

    double deadline_;
    std::function<void()> wake_;
    QTimer timer_;
};

class Continuous final : public TaskClock {
public:
    double now() const override { return bootSeconds(); }
    std::unique_ptr<Alarm> after(double seconds, std::function<void()> wake) override {
        return std::make_unique<ContinuousAlarm>(seconds, std::move(wake));
    }
};

} // namespace

TaskClock& TaskClock::continuous() {
    static Continuous clock;
    return clock;
}

struct ManualClock::Pending {
    double at = 0;
    std::function<void()> wake;
};

class ManualClock::ManualAlarm final : public TaskClock::Alarm {
public:
    ManualAlarm(std::weak_ptr<std::vector<std::shared_ptr<Pending>>> list, std::shared_ptr<Pending> pending)
        : list_(std::move(list)), pending_(std::move(pending)) {}
    ~ManualAlarm() override {
        if (const auto list = list_.lock()) std::erase(*list, pending_);
    }

private:
    std::weak_ptr<std::vector<std::shared_ptr<Pending>>> list_;
    std::shared_ptr<Pending> pending_;
};

std::unique_ptr<TaskClock::Alarm> ManualClock::after(double seconds, std::function<void()> wake) {
    auto pending = std::make_shared<Pending>(Pending{now_ + seconds, std::move(wake)});
    pending_->push_back(pending);
    return std::make_unique<ManualAlarm>(pending_, pending);
}

void ManualClock::advance(double seconds) {
    const double until = now_ + seconds;
    for (;;) {
        const auto next = std::min_element(pending_->begin(), pending_->end(),
                                           [](const auto& a, const auto& b) { return a->at < b->at; });
        if (next == pending_->end() || (*next)->at > until) break;
        const std::shared_ptr<Pending> due = *next;
        pending_->erase(next);
        now_ = std::max(now_, due->at);
        due->wake();
    }
    now_ = until;
}

void SleepTask::start(double seconds, std::function<void()> then) {
    alarm_ = clock_.after(seconds, [this, then = std::move(then)] {
        // Over once it has woken: the step itself may start a new one.
        const std::unique_ptr<TaskClock::Alarm> done = std::move(alarm_);
        then();
    });
}

} // namespace tarnix
