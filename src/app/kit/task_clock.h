#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace tarnix {

// The clock the window's timed hides count on: the continuous clock, which
// keeps running while the computer sleeps, or one that a test moves by hand.
// On the GUI thread.
class TaskClock {
public:
    // A wake-up that is called off when freed.
    class Alarm {
    public:
        virtual ~Alarm() = default;
    };

    virtual ~TaskClock() = default;

    // Seconds since some fixed moment.
    virtual double now() const = 0;
    // Runs `wake` once, on the GUI thread, when `seconds` have passed,
    // unless the alarm is freed first.
    virtual std::unique_ptr<Alarm> after(double seconds, std::function<void()> wake) = 0;

    static TaskClock& continuous();
};

// Time that passes only when a test says so.
class ManualClock final : public TaskClock {
public:
    double now() const override { return now_; }
    std::unique_ptr<Alarm> after(double seconds, std::function<void()> wake) override;

    // Moves the time on, waking each alarm due on the way in the order of
    // its time, at that time.
    void advance(double seconds);

private:
    struct Pending;
    class ManualAlarm;

    double now_ = 0;
    std::shared_ptr<std::vector<std::shared_ptr<Pending>>> pending_ =
        std::make_shared<std::vector<std::shared_ptr<Pending>>>();
};

// One pending timed step of a view (the automatic hide of a notice): a new
// start replaces the running one, and freeing the task calls it off, so a
// view that goes away takes its timer with it.
class SleepTask {
public:
    explicit SleepTask(TaskClock& clock) : clock_(clock) {}

    void start(double seconds, std::function<void()> then);
    void cancel() { alarm_.reset(); }
    bool running() const { return alarm_ != nullptr; }

private:
    TaskClock& clock_;
    std::unique_ptr<TaskClock::Alarm> alarm_;
};

} // namespace tarnix
