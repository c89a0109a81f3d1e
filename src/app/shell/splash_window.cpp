/*
 * Shows a launch card whose every change of opacity is driven by alarms on one clock. Showing the
 * card starts the mark, the wordmark's fade and a countdown to the status line; dismissing it
 * waits out the least time, fades the whole window and then runs the caller's callback. The
 * dismissed flag is set once and never cleared, and it stops a late alarm from showing the card or
 * its status line again.
 */
#include "app/shell/splash_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/kit/theme.h"

namespace tarnix {

namespace {

constexpr double frameSeconds = 1.0 / 60;
// The least time the card stays once shown, so that it never flashes.
constexpr double leastShown = 0.7;

// The card itself: it draws the rounded background and nothing else.
class SplashView final : public QWidget {
public:
    // The window takes neither focus nor input, so it can float on top without getting in the way
    // of what the user is doing.
    SplashView() {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus |
                       Qt::WindowTransparentForInput);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFixedSize(SplashWindowController::width, SplashWindowController::height);
        setWindowTitle("Tarnix");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // A pen one unit wide is centred on its path, so the inset of half a unit keeps the whole
        // hairline inside the widget instead of clipping its outer half.
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        painter.fillPath(card, Theme::background().resolve());
        painter.setPen(QPen(Theme::hairline().resolve(), 1));
        painter.drawPath(card);
    }
};

} // namespace

// A part of the card painted at an opacity of its own.
class SplashWindowController::Picture final : public QWidget {
public:
    Picture(QWidget& parent, std::function<void(QPainter&)> paint) : QWidget(&parent), paint_(std::move(paint)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    double opacity() const { return opacity_; }
    void setOpacity(double opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (opacity_ <= 0) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity_);
        paint_(painter);
    }

private:
    std::function<void(QPainter&)> paint_;
    double opacity_ = 1;
};

// One value moved along a lane, a frame at a time on the clock.
class SplashWindowController::Fade {
public:
    // Sets the starting value at once, even when the lane begins with a delay, so the target
    // doesn't keep its old value until the first frame.
    Fade(TaskClock& clock, MarkMotion::Lane lane, std::function<void(double)> set, std::function<void()> done)
        : clock_(clock), lane_(lane), set_(std::move(set)), done_(std::move(done)), startedAt_(clock.now()) {
        set_(lane_.from);
        frame_ = clock_.after(std::min(frameSeconds, lane_.start + lane_.duration), [this] { step(); });
    }

    bool finished() const { return finished_; }

private:
    void step() {
        const double end = lane_.start + lane_.duration;
        // Sums of frame times drift by a few ulps: the last frame lands
        // on the end, and that counts as the end.
        const double t = clock_.now() - startedAt_;
        if (t < end - 1e-9) {
            set_(lane_.value(t));
            // The last alarm aims a hair before the end, within the tolerance tested above. With
            // an end of 1.04 and t at 1.03, the 0.01 left is shorter than a frame, so the next
            // step comes at about 1.0399999999 and counts as the end.
            frame_ = clock_.after(std::min(frameSeconds, std::max(0.0, end - t - 1e-10)), [this] { step(); });
            return;
        }
        set_(lane_.to);
        finished_ = true;
        // Moved to a local first, so the callback stays alive while it runs even if it frees this
        // fade. No member may be touched after the call.
        const std::function<void()> done = std::move(done_);
        if (done) done();
    }

    TaskClock& clock_;
    MarkMotion::Lane lane_;
    std::function<void(double)> set_;
    std::function<void()> done_;
    double startedAt_;
    bool finished_ = false;
    std::unique_ptr<TaskClock::Alarm> frame_;
};

SplashWindowController::SplashWindowController(TaskClock& clock)
    : clock_(clock), window_(std::make_unique<SplashView>()) {
    // The mark and both pictures are children of the card and are freed with it; the controller's
    // pointers to them own nothing.
    QWidget& card = *window_;
    // Layer frames count y from the bottom of the 196-point card.
    mark_ = new MarkMotionLayer(&card, &clock_);
    // A bottom edge at 90 and a height of 64 put the top at 196 - 90 - 64 = 42; x is (320 - 64) /
    // 2 = 128, the centre.
    mark_->setGeometry(128, height - 90 - 64, 64, 64);

    const auto [path, wordWidth] = MarkMotionLayer::wordmarkPath(19);
    wordmark_ =
        new Picture(card, [path = path](QPainter& painter) { painter.fillPath(path, Theme::text().resolve()); });
    // Rounded up so that the last letter isn't cut: a word 70.4 wide gets a widget of 71, placed
    // at x = 125.
    const int wordmarkWidth = int(std::ceil(wordWidth));
    wordmark_->setGeometry(int(std::round((width - wordWidth) * 0.5)), height - 43 - 19, wordmarkWidth, 19);

    const QFont font = Theme::smallFont();
    const int statusHeight = int(font.pointSizeF()) + 4;
    // The painter reads status_ when it runs, not when it is made, as the pointer is assigned only
    // after this lambda exists.
    status_ = new Picture(card, [this, font](QPainter& painter) {
        painter.setFont(font);
        painter.setPen(Theme::tertiary().resolve());
        painter.drawText(status_->rect(), Qt::AlignHCenter | Qt::AlignVCenter, "Loading…");
    });
    status_->setGeometry(0, height - 14 - statusHeight, width, statusHeight);
    status_->setOpacity(0);
    status_->setAccessibleName("Loading…");

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        card.move(screen->availableGeometry().center() - card.rect().center());
}

SplashWindowController::~SplashWindowController() {
    // The fades and alarms reach into the widgets: they go first.
    fades_.clear();
    pending_.reset();
    reveal_.reset();
    fadeWait_.reset();
}

double SplashWindowController::wordmarkOpacity() const { return wordmark_->opacity(); }
double SplashWindowController::statusOpacity() const { return status_->opacity(); }

void SplashWindowController::scheduleShow() {
    pending_ = clock_.after(0.5, [this] { show(); });
}

// Reached from the alarm or by a direct call. The time noted here is what dismiss() measures the
// least showing from.
void SplashWindowController::show() {
    if (dismissed_ || !window_) return;
    shownAt_ = clock_.now();
    window_->setWindowOpacity(1);
    window_->show();
    window_->raise();
    // Counted from the showing, so after scheduleShow() the status line comes 3.5 seconds later.
    reveal_ = clock_.after(3.0, [this] { revealStatus(); });
    // With reduced motion the mark goes straight to the end of its intro and the wordmark is fully
    // there from the start.
    if (Theme::reduceMotion()) {
        mark_->show(MarkMotion::introDuration);
        wordmark_->setOpacity(1);
        return;
    }
    mark_->play();
    mark_->breathe();
    // The delay is part of the lane: the wordmark stays at 0 for 0.7 s and reaches 1 at 1.04 s.
    fadeInWordmark(leastShown);
}

void SplashWindowController::fadeInWordmark(double delay) {
    // Finished fades are dropped when the next one starts rather than from their own last step,
    // which would free a fade while it is still running.
    std::erase_if(fades_, [](const auto& fade) { return fade->finished(); });
    fades_.push_back(std::make_unique<Fade>(
        clock_, MarkMotion::Lane{delay, 0.34, 0, 1, {0.33f, 1.0f, 0.68f, 1.0f}},
        [this](double value) { wordmark_->setOpacity(value); }, nullptr));
}

void SplashWindowController::revealStatus() {
    // dismiss() leaves this alarm running, so it can still fire while the card waits or fades out.
    if (dismissed_) return;
    if (Theme::reduceMotion()) {
        status_->setOpacity(1);
        return;
    }
    std::erase_if(fades_, [](const auto& fade) { return fade->finished(); });
    fades_.push_back(std::make_unique<Fade>(
        clock_, MarkMotion::Lane{0, 0.4, 0, 1, {0, 0, 1, 1}}, [this](double value) { status_->setOpacity(value); },
        nullptr));
}

void SplashWindowController::dismiss(std::function<void()> done) {
    // This callback runs at once and doesn't wait for a fade still under way from the first
    // dismissal.
    if (dismissed_) {
        if (done) done();
        return;
    }
    dismissed_ = true;
    pending_.reset();
    if (window_->isVisible() && shownAt_) {
        // A card shown for 0.25 s waits another 0.45 s; one shown for 2 s waits 0. Even then the
        // fade starts from an alarm, so `done` runs after dismiss() has returned, whereas for a
        // card never shown it runs before.
        const double wait = std::max(0.0, leastShown - (clock_.now() - *shownAt_));
        fadeWait_ = clock_.after(wait, [this, done = std::move(done)] { fadeOut(done); });
        return;
    }
    window_->hide();
    if (done) done();
}

void SplashWindowController::fadeOut(std::function<void()> done) {
    std::erase_if(fades_, [](const auto& fade) { return fade->finished(); });
    fades_.push_back(std::make_unique<Fade>(
        clock_, MarkMotion::Lane{0, 0.28, 1, 0, {0, 0, 1, 1}},
        [this](double value) { window_->setWindowOpacity(value); },
        [this, done = std::move(done)] {
            window_->hide();
            // Nothing moves on a card nobody sees.
            mark_->show(MarkMotion::introDuration);
            // Comes last, after the work on the window and the mark, since the caller may free the
            // controller here.
            if (done) done();
        }));
}

} // namespace tarnix
