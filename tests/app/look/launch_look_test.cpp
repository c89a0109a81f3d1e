/*
 * Photographs the splash and two cascaded main windows, and answers a modal question through the
 * keyboard. Time is handled differently in each test: the splash runs on a clock moved by hand,
 * the windows are polled until the X server has placed them, and the question is answered by
 * timers set before it opens.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include "app/kit/alert.h"
#include "app/kit/task_clock.h"
#include "app/kit/theme.h"
#include "app/launch/app_delegate.h"
#include "app/launch_fixture.h"
#include "app/shell/splash_window.h"
#include "look.h"
#include "support/patience.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

TEST(Look, TheSplashInItsFinalPoseWithLoading) {
    // The setting is shared by the whole program, so the old value is kept and put back once the
    // picture is taken.
    const bool reduced = Theme::reduceMotion();
    Theme::setReduceMotion(true);
    ManualClock clock;
    SplashWindowController splash(clock);
    splash.show();
    clock.advance(3.1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash.window(), testing::patienceMs));
    const QImage screen = saveScreen("splash");
    Theme::setReduceMotion(reduced);
    const QRect card = onScreen(splash.window());
    EXPECT_GT(colours(screen, card), 4U);
    // Amber in the mark's square, and the text lighter than the card below
    // the wordmark.
    const QRect mark = card.adjusted(128, 42, -(320 - 192), -(196 - 106));
    // In a card of 320 by 196 the square runs from 128 to 192 across and from 42 to 106 down. The
    // search stops at the first match. White fails on its blue of 255, and pure red on its green
    // of 0.
    bool amber = false;
    for (int y = mark.top(); y <= mark.bottom() && !amber; ++y)
        for (int x = mark.left(); x <= mark.right() && !amber; ++x) {
            const QColor pixel = screen.pixelColor(x, y);
            amber = pixel.red() > 180 && pixel.green() > 110 && pixel.blue() < 110;
        }
    EXPECT_TRUE(amber);
    EXPECT_GT(colours(screen, QRect(card.left() + 100, card.top() + 167, 120, 15)), 2U) << "Loading… is drawn";
}

TEST(Look, TwoCascadedMainWindows) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    QMainWindow& main = launch.delegate.windows().main->window();
    testing::showWindow(main, QRect(40, 40, 1000, 640));
    launch.delegate.windows().newWindow();
    ASSERT_EQ(launch.delegate.windows().extra.size(), 1u);
    QMainWindow& second = launch.delegate.windows().extra[0]->window();
    second.resize(1000, 640);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second, testing::patienceMs));
    // Placed and sized by the X server, which answers in its own time.
    EXPECT_TRUE(testing::processEventsUntil([&] {
        // Frames are compared, not contents: with the first frame at 40, 40 the second belongs at
        // 68, 68.
        return second.size() == QSize(1000, 640) &&
               second.frameGeometry().topLeft() == main.frameGeometry().topLeft() + QPoint(28, 28);
    }));
    const QImage screen = saveScreen("two-cascaded-windows");
    EXPECT_EQ(second.frameGeometry().topLeft(), main.frameGeometry().topLeft() + QPoint(28, 28));
    EXPECT_GT(colours(screen, onScreen(second)), 4U);
}

TEST(Look, ReturnCancelsADestructiveQuestion) {
    Alert question{"Delete 3 Stacks?", "Their moments stay in the studio.", {}};
    addDestructiveButton(question, "Delete");
    EXPECT_EQ(question.buttons, (QStringList{"Delete", "Cancel"}));
    // runModalAlert does not return until the box is answered, so the key press has to be queued
    // first; the timer fires inside the box's own event loop.
    QTimer::singleShot(500, [] {
        if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Return);
    });
    // Never left waiting: a box still up later is closed without a choice.
    QTimer::singleShot(8000, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    const int answer = runModalAlert(question);
    // The answer is used as an index on the next line, so a negative one must end the test here.
    // "Cancel" is button 1.
    ASSERT_GE(answer, 0);
    EXPECT_EQ(question.buttons[answer], "Cancel");
}

} // namespace
} // namespace tarnix
