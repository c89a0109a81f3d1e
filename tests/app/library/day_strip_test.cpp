/*
 * Shows a day strip 800 pixels wide, gives it parts at fixed times of one day and reads back where
 * the hour marks, buttons and labels landed. The children can be counted as soon as setParts
 * returns, but tests that read geometry or aim the mouse run the event loop first so the layout is
 * settled. Choices come back through onChoose, which appends each key to the fixture's chosen
 * list, so both order and repeats can be checked.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QTest>
#include <vector>

#include "app/library/day_strip_view.h"
#include "support/patience.h"

namespace tarnix {
namespace {

// Nine in the morning of a fixed day, in this computer's zone.
double nine() { return double(QDateTime(QDate(2024, 5, 4), QTime(9, 0)).toSecsSinceEpoch()); }

// One string fills all three text fields, so a chosen key and an accessible name can both be
// traced to the same part.
DayStripView::Part part(const QString& key, double start, double end) {
    return {key, key, key, Date{start}, Date{end}, {std::nullopt, std::nullopt}};
}

struct StripTest : ::testing::Test {
    StripTest() {
        strip.resize(800, DayStripView::height);
        strip.onChoose = [&](const QString& key) { chosen.push_back(key); };
        strip.show();
    }

    // Takes the times from a property of each label, in seconds, so that steps can be compared as
    // numbers.
    std::vector<double> hourTimes() const {
        std::vector<double> times;
        for (QLabel* hour : strip.hours) times.push_back(hour->property("time").toDouble());
        return times;
    }

    DayStripView strip;
    std::vector<QString> chosen;
};

TEST_F(StripTest, HourMarksStepByTheHourUpToEightHoursThenByTwo) {
    const double start = nine() + 15 * 60;
    struct Case {
        double length;
        double step;
    };
    // From 9:15, eight hours end at 17:15 and give marks at 10, 11 and so on to 17; with one
    // second more they fall at 10, 12, 14 and 16.
    for (const Case& c : {Case{8 * 3600, 3600}, Case{8 * 3600 + 1, 7200}}) {
        strip.setParts({part("day", start, start + c.length)});
        const std::vector<double> times = hourTimes();
        // front and back need a mark, and the step loop would check nothing with fewer than two.
        ASSERT_GE(times.size(), 2U) << c.length;
        EXPECT_EQ(times.front(), nine() + 3600) << c.length;
        for (std::size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], c.step) << c.length;
        EXPECT_LT(times.back(), start + c.length);
    }
    // On the hour, the first mark is the next hour.
    strip.setParts({part("day", nine(), nine() + 3 * 3600)});
    EXPECT_EQ(hourTimes(), (std::vector<double>{nine() + 3600, nine() + 7200}));
    EXPECT_EQ(strip.hours.front()->text(), "10 AM");
}

TEST_F(StripTest, ShortPartsKeepAMinimumBlockAndTheLastEndsAtTheRightEdge) {
    // Five seconds of eight hours would be about 0.14 of 800 pixels, so both blocks are widened to
    // 48, and the late one has to start further left to stay inside.
    strip.setParts({part("early", nine(), nine() + 5), part("late", nine() + 8 * 3600 - 5, nine() + 8 * 3600)});
    QApplication::processEvents();
    ASSERT_EQ(strip.buttons.size(), 2U);
    EXPECT_EQ(strip.buttons[0]->geometry(), QRect(0, 0, 48, 61));
    EXPECT_EQ(strip.buttons[1]->width(), 48);
    // QRect::right() is left + width - 1, hence the added 1.
    EXPECT_EQ(strip.buttons[1]->geometry().right() + 1, strip.width());
    EXPECT_EQ(strip.axis->geometry(), QRect(0, 84, 800, 1));
    // The second label would overlap: it starts 10 pixels after the first.
    EXPECT_GE(strip.labels[1]->x(), strip.labels[0]->geometry().right() + 1 + 10);
}

TEST_F(StripTest, WithoutASpanNothingIsPlacedAndTheSeventhPartTakesTheFirstColour) {
    strip.setParts({part("a", nine(), nine())});
    EXPECT_EQ(strip.buttons.size(), 1U);
    EXPECT_TRUE(strip.hours.empty());
    std::vector<DayStripView::Part> seven;
    for (int i = 0; i < 7; ++i) seven.push_back(part(QString::number(i), nine() + i * 3600, nine() + (i + 1) * 3600));
    strip.setParts(seven);
    // Index 6 gets the colour of index 0 again; the next check rules out one colour for all.
    EXPECT_EQ(strip.buttons[6]->colour(), strip.buttons[0]->colour());
    EXPECT_NE(strip.buttons[1]->colour(), strip.buttons[0]->colour());
}

TEST_F(StripTest, APartIsChosenByClickKeyOrAccessibilityButNotByAPressReleasedOutside) {
    strip.setParts({part("morning", nine(), nine() + 3 * 3600), part("noon", nine() + 3 * 3600, nine() + 6 * 3600)});
    QApplication::processEvents();
    PartButton& morning = *strip.buttons[0];
    EXPECT_TRUE(morning.accessibleName().startsWith("morning, "));
    EXPECT_TRUE(morning.accessibleName().contains(" to "));

    QTest::mousePress(&morning, Qt::LeftButton, {}, QPoint(10, 10));
    // The release goes to the same button, but 30 pixels past its right edge, which cancels the
    // press.
    QTest::mouseRelease(&morning, Qt::LeftButton, {}, QPoint(morning.width() + 30, 10));
    EXPECT_TRUE(chosen.empty());

    QTest::mouseClick(&morning, Qt::LeftButton, {}, QPoint(10, 10));
    morning.setFocus();
    QTest::keyClick(&morning, Qt::Key_Space);
    QTest::keyClick(&morning, Qt::Key_Return);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(strip.buttons[1]);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The accessible press animates the click before it lands.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen.size() == 4; }, testing::patienceMs));
    EXPECT_EQ(chosen, (std::vector<QString>{"morning", "morning", "morning", "noon"}));
}

} // namespace
} // namespace tarnix
