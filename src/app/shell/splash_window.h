#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/kit/mark_motion_layer.h"
#include "app/kit/task_clock.h"

namespace tarnix {

// The small borderless card with the animated mark, the wordmark and, after
// three seconds, "Loading…", floating in the middle of the screen while the
// launch opens the studio. It shows only when the launch still runs half a
// second after the menu bar is up, stays at least 0.7 s once shown so that
// it never flashes, and fades out when dismissed. Every timed step counts on
// the clock it is given, so a test moving a manual clock sees each one. On
// the GUI thread.
class SplashWindowController {
public:
    static constexpr int width = 320;
    static constexpr int height = 196;

    explicit SplashWindowController(TaskClock& clock = TaskClock::continuous());
    SplashWindowController(const SplashWindowController&) = delete;
    SplashWindowController& operator=(const SplashWindowController&) = delete;
    ~SplashWindowController();

    // Shows the card half a second from now, unless dismissed by then.
    void scheduleShow();
    void show();
    // Fades the card out, no sooner than 0.7 s after it was shown, then
    // runs `done`; a card never shown goes at once. A second dismissal only
    // runs `done`.
    void dismiss(std::function<void()> done = {});

    QWidget& window() const { return *window_; }
    MarkMotionLayer& mark() const { return *mark_; }
    // What the wordmark and the status line show now, 0 to 1.
    double wordmarkOpacity() const;
    double statusOpacity() const;
    const std::optional<double>& shownAt() const { return shownAt_; }
    bool dismissed() const { return dismissed_; }

private:
    class Fade;
    class Picture;

    void revealStatus();
    void fadeInWordmark(double delay);
    void fadeOut(std::function<void()> done);

    TaskClock& clock_;
    std::unique_ptr<QWidget> window_;
    MarkMotionLayer* mark_ = nullptr;
    Picture* wordmark_ = nullptr;
    Picture* status_ = nullptr;
    std::optional<double> shownAt_;
    bool dismissed_ = false;
    std::unique_ptr<TaskClock::Alarm> pending_;
    std::unique_ptr<TaskClock::Alarm> reveal_;
    std::unique_ptr<TaskClock::Alarm> fadeWait_;
    // The running fades, each freed when done or with the controller.
    std::vector<std::unique_ptr<Fade>> fades_;
};

} // namespace tarnix
