/*
 * Drives the splash window by a hand-moved clock, so that its half-second delay, minimum stay and
 * fades are checked on either side of each deadline without real waiting. Times add up from
 * scheduleShow(), or from show(), which skips the delay. The cases whose outcome depends on
 * animation fix Reduce Motion first, since that setting is shared by the whole process.
 */
#include <gtest/gtest.h>

#include "app/kit/task_clock.h"
#include "app/kit/theme.h"
#include "app/shell/splash_window.h"

namespace tarnix {
namespace {

// Reduce Motion as the test sets it, restored afterwards.
struct ReduceMotion {
    // Read before the constructor's body runs, so it holds the setting from before the change.
    bool was = Theme::reduceMotion();
    explicit ReduceMotion(bool on) { Theme::setReduceMotion(on); }
    ~ReduceMotion() { Theme::setReduceMotion(was); }
};

// The mark's top is 196 - 90 - 64 = 42 px down, and its left edge (320 - 64) / 2 = 128 centres it.
TEST(SplashWindow, IsASmallFloatingCardThatTakesNoInput) {
    ManualClock clock;
    SplashWindowController splash(clock);
    QWidget& card = splash.window();
    EXPECT_EQ(card.size(), QSize(320, 196));
    EXPECT_TRUE(card.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(card.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(card.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(card.testAttribute(Qt::WA_TranslucentBackground));
    // Frames counted from the bottom of the card: the mark above the
    // wordmark, the status line at the foot.
    EXPECT_EQ(splash.mark().geometry(), QRect(128, 196 - 90 - 64, 64, 64));
    EXPECT_FALSE(card.isVisible());
}

TEST(SplashWindow, ALaunchWithinHalfASecondNeverShowsIt) {
    ManualClock clock;
    SplashWindowController splash(clock);
    splash.scheduleShow();
    clock.advance(0.4);
    bool done = false;
    splash.dismiss([&] { done = true; });
    EXPECT_TRUE(done);
    // Passes 0.5 s, when the show was due: dismissing must have cancelled it, not only completed.
    clock.advance(2);
    EXPECT_FALSE(splash.window().isVisible());
    EXPECT_FALSE(splash.shownAt());
}

TEST(SplashWindow, ShownAtHalfASecondItStaysAtLeastSevenTenthsThenFades) {
    ReduceMotion motion(false);
    ManualClock clock;
    SplashWindowController splash(clock);
    splash.scheduleShow();
    clock.advance(0.49);
    EXPECT_FALSE(splash.window().isVisible());
    clock.advance(0.02);
    EXPECT_TRUE(splash.window().isVisible());
    EXPECT_TRUE(splash.mark().animating());
    EXPECT_EQ(splash.wordmarkOpacity(), 0.0) << "the wordmark waits 0.7 s";

    clock.advance(0.09); // ready at 0.6
    int done = 0;
    splash.dismiss([&] { ++done; });
    // Shown at 0.5 and held for 0.7, the card may not begin to fade before 1.2, though the
    // dismissal came at 0.6.
    clock.advance(0.59); // 1.19
    EXPECT_TRUE(splash.window().isVisible());
    EXPECT_EQ(splash.window().windowOpacity(), 1.0);
    clock.advance(0.03); // 1.22: fading since 1.2
    EXPECT_LT(splash.window().windowOpacity(), 1.0);
    EXPECT_EQ(done, 0);
    // A second dismissal only completes.
    int second = 0;
    // Completes at once while the fade runs on; the first completion still waits for the end of
    // the fade.
    splash.dismiss([&] { ++second; });
    EXPECT_EQ(second, 1);
    clock.advance(0.25); // 1.47
    EXPECT_TRUE(splash.window().isVisible());
    EXPECT_EQ(done, 0);
    clock.advance(0.02); // 1.49
    EXPECT_FALSE(splash.window().isVisible());
    EXPECT_EQ(done, 1);
    // Goes past 3.5 s, when the status line would have been due, and would catch a completion that
    // ran twice.
    clock.advance(5);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(splash.statusOpacity(), 0.0) << "never revealed once dismissed";
}

TEST(SplashWindow, LoadingAppearsThreeSecondsAfterShowing) {
    ReduceMotion motion(false);
    ManualClock clock;
    SplashWindowController splash(clock);
    splash.scheduleShow();
    // At 3.49 s the status is 0.01 s short of being due; the next steps land at 3.69, inside its
    // fade, and 3.99, after it.
    clock.advance(0.5 + 2.99);
    EXPECT_EQ(splash.statusOpacity(), 0.0);
    EXPECT_EQ(splash.wordmarkOpacity(), 1.0);
    clock.advance(0.2);
    EXPECT_GT(splash.statusOpacity(), 0.0);
    EXPECT_LT(splash.statusOpacity(), 1.0);
    clock.advance(0.3);
    EXPECT_EQ(splash.statusOpacity(), 1.0);
}

TEST(SplashWindow, ReduceMotionShowsTheFinalPoseWithoutAnimating) {
    ReduceMotion motion(true);
    ManualClock clock;
    SplashWindowController splash(clock);
    splash.show();
    const MarkMotionLayer& mark = splash.mark();
    EXPECT_FALSE(mark.animating());
    EXPECT_EQ(mark.scale(), 1.0);
    for (const auto* shape : {&mark.gateShape(), &mark.playShape()}) {
        EXPECT_EQ(shape->strokeEnd, 1.0);
        EXPECT_EQ(shape->opacity, 1.0);
        // The shadow's radius grows with the mark's unit, so the expected value is computed from
        // it and compared with a tolerance.
        EXPECT_NEAR(shape->shadowRadius, 0.512 * mark.unit(), 1e-9);
        EXPECT_NEAR(shape->shadowOpacity, 0.176, 1e-9);
    }
    EXPECT_EQ(splash.wordmarkOpacity(), 1.0);
    clock.advance(3);
    EXPECT_EQ(splash.statusOpacity(), 1.0) << "at once, not faded in";
    EXPECT_FALSE(mark.animating());
}

} // namespace
} // namespace tarnix
