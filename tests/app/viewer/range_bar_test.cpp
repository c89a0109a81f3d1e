/*
 * Checks the bar on which a clip is scrubbed and its in and out points are dragged. setMarks gives
 * it the clip's length, the shot's range, the two marks and a further range, and the bar reports
 * back through three callbacks that the fixture records. A press either grabs a bracket or starts
 * a scrub, moves report provisional values, and the release reports the final one. Pixels stand
 * for time throughout, so the expected numbers follow from the fixture's width.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/studio_on_thread.h"
#include "app/viewer/range_bar.h"

namespace tarnix {
namespace {

// A bar 400 wide over a 4-s clip: 100 pixels a second.
struct RangeBarFixture {
    RangeBar bar;
    // The flag is true while the mouse is still scrubbing and false for the seek that ends it.
    std::vector<std::pair<double, bool>> seeks;
    // In, out, and whether the drag is over.
    std::vector<std::tuple<double, double, bool>> marks;
    std::vector<std::pair<std::optional<TimeRange>, bool>> ranges;

    RangeBarFixture() {
        bar.resize(400, 32);
        bar.onSeek = [this](double t, bool scrubbing) { seeks.emplace_back(t, scrubbing); };
        bar.onMarks = [this](double in, double out, bool final) { marks.emplace_back(in, out, final); };
        bar.onRange = [this](std::optional<TimeRange> range, bool marked) { ranges.emplace_back(range, marked); };
        bar.show();
    }
};

TEST(RangeBar, APressNearBothBracketsGrabsTheOut) {
    RangeBarFixture fixture;
    RangeBar& bar = fixture.bar;
    // The brackets stand at x 200 and 206. A press at 203 is 3 pixels from both, and the tie goes
    // to the out; one at 196 is 4 from the in and 10 from the out.
    bar.setMarks(4, TimeRange{1, 3}, 2.0, 2.06, std::nullopt);
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(203, 16));
    EXPECT_EQ(bar.grabbed, RangeBar::Bracket::outPoint);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(203, 16));
    // Left of the in point it is the in.
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(196, 16));
    EXPECT_EQ(bar.grabbed, RangeBar::Bracket::inPoint);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(196, 16));
    // Farther than 7 pixels it scrubs.
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(100, 16));
    EXPECT_FALSE(bar.grabbed);
    EXPECT_EQ(fixture.seeks.back(), std::make_pair(1.0, true));
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(100, 16));
    EXPECT_EQ(fixture.seeks.back(), std::make_pair(1.0, false));
}

TEST(RangeBar, ABracketDraggedPastTheOtherStopsJustShortOfIt) {
    RangeBarFixture fixture;
    RangeBar& bar = fixture.bar;
    bar.setMarks(4, TimeRange{0, 4}, 1.0, 2.0, std::nullopt);
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(100, 16));
    ASSERT_EQ(bar.grabbed, RangeBar::Bracket::inPoint);
    // A drag has no newly pressed button, only the left one held, so the event names NoButton
    // first and LeftButton as the state.
    QMouseEvent drag(QEvent::MouseMove, QPointF(350, 16), bar.mapToGlobal(QPointF(350, 16)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &drag);
    // x 350 would be 3.5 s, past the out at 2.0. The in stops 0.04 s short of it, at 1.96, so the
    // two never meet or swap. A missing in point reads as -1 and fails here.
    EXPECT_NEAR(bar.inPoint.value_or(-1), 1.96, 1e-9);
    EXPECT_EQ(std::get<2>(fixture.marks.back()), false);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(350, 16));
    ASSERT_FALSE(fixture.marks.empty());
    EXPECT_NEAR(std::get<0>(fixture.marks.back()), 1.96, 1e-9);
    EXPECT_EQ(std::get<1>(fixture.marks.back()), 2.0);
    EXPECT_TRUE(std::get<2>(fixture.marks.back()));
    // Letting go also seeks to where the bracket stopped, not to where the mouse is.
    EXPECT_NEAR(fixture.seeks.back().first, 1.96, 1e-9);
    EXPECT_FALSE(fixture.seeks.back().second);
    EXPECT_FALSE(bar.grabbed);
}

TEST(RangeBar, TheRangeItAnnounces) {
    RangeBarFixture fixture;
    RangeBar& bar = fixture.bar;
    // With no marks the last argument is announced as it is. The flag beside it turns true only in
    // the case below where both marks are set.
    bar.setMarks(4, TimeRange{1, 3}, std::nullopt, std::nullopt, TimeRange{1.2, 1.8});
    EXPECT_EQ(fixture.ranges.back(), std::make_pair(std::optional<TimeRange>(TimeRange{1.2, 1.8}), false));
    // An in alone moves the start to 1.5; the end still comes from the last argument.
    bar.setMarks(4, TimeRange{1, 3}, 1.5, std::nullopt, TimeRange{1.2, 1.8});
    EXPECT_EQ(fixture.ranges.back(), std::make_pair(std::optional<TimeRange>(TimeRange{1.5, 1.8}), false));
    // An in at 1.9 lies past the end at 1.8, so no range is left and an empty one is announced.
    bar.setMarks(4, TimeRange{1, 3}, 1.9, std::nullopt, TimeRange{1.2, 1.8});
    EXPECT_EQ(fixture.ranges.back(), std::make_pair(std::optional<TimeRange>(), false));
    EXPECT_TRUE(bar.cursorRects().empty());
    bar.setMarks(4, TimeRange{1, 3}, 1.5, 2.5, std::nullopt);
    EXPECT_EQ(fixture.ranges.back(), std::make_pair(std::optional<TimeRange>(TimeRange{1.5, 2.5}), true));
    // One for each bracket.
    EXPECT_EQ(bar.cursorRects().size(), 2U);
}

TEST(RangeBar, WithoutAClipTheMouseDoesNothingAndThePlayheadRedrawsOnlyWhenItMoves) {
    RangeBarFixture fixture;
    RangeBar& bar = fixture.bar;
    // A length of 0 stands for no clip: there is no scale to turn a pixel into a time, so a click
    // must not seek.
    bar.setMarks(0, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(100, 16));
    EXPECT_TRUE(fixture.seeks.empty());

    bar.setMarks(4, TimeRange{0, 4}, std::nullopt, std::nullopt, std::nullopt);
    bar.setPlayhead(1.0);
    // Drawn now, with nothing left due.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, testing::patienceMs));
    // repaint draws at once, so the count taken next cannot be raised by an update still waiting.
    bar.repaint();
    const int paints = bar.paints;
    // 1.0 s is x 100 and 1.001 s is x 100.1, which rounds to the same place; 1.02 s below is x 102
    // and must be drawn again.
    bar.setPlayhead(1.001); // the same pixel
    // A paint it asked for would come within these.
    QTest::qWait(50);
    EXPECT_EQ(bar.paints, paints);
    bar.setPlayhead(1.02);
    EXPECT_TRUE(testing::processEventsUntil([&] { return bar.paints > paints; }));
}

} // namespace
} // namespace tarnix
