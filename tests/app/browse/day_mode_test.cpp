#include <gtest/gtest.h>

#include <QtTest/QtTest>
#include <cstdlib>
#include <ctime>

#include "app/browse/day_lanes_view.h"
#include "app/browse/explore_strips.h"
#include "app/pieces/empty_state_view.h"
#include "app/search/results_grid_controller.h"
#include "browse_fixture.h"

namespace tarnix {
namespace {

using testing::localTime;

double at(Date date) { return date.secondsSince1970; }

// A press, a move and a release, sent straight to the view.
void drag(QWidget& view, int from, int to, int y) {
    // buttons is the state after the event, as Qt reports it: held for the press and the move,
    // none for the release. sendEvent returns once the view has handled the event, so callers can
    // check at once. When from equals to, this is a plain click.
    const auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPointF point(x, y);
        QMouseEvent event(type, point, view.mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// A day of one camera from 10:12 to 10:40 with a 5-second clip at 10:20.
DaySheet morning() {
    DaySheet sheet;
    sheet.day = localTime(0, 0);
    sheet.start = localTime(10, 12);
    sheet.end = localTime(10, 40);
    DayLane lane;
    lane.name = "A cam";
    lane.clips = {DayClip{ClipID{1}, localTime(10, 12), localTime(10, 15), MediaKind::video, 1, std::nullopt},
                  DayClip{ClipID{2}, localTime(10, 20), localTime(10, 20, 5), MediaKind::video, 0, std::nullopt}};
    sheet.lanes = {lane};
    sheet.days = {sheet.day};
    return sheet;
}

struct Lanes {
    QWidget host;
    DayLanesView* lanes = new DayLanesView(&host);
    std::vector<std::optional<Stretch>> told;

    explicit Lanes(std::optional<DaySheet> sheet = morning(), int width = 812) {
        // The sheet goes in before the resize, as sizeHint takes its height from the lanes.
        lanes->setSheet(std::move(sheet));
        lanes->resize(width, lanes->sizeHint().height());
        lanes->onStretch = [this](const std::optional<Stretch>& stretch) { told.push_back(stretch); };
        host.resize(width, 200);
        host.show();
    }
};

TEST(DayLanes, TheDayRunsFromFullHourToFullHour) {
    struct Case {
        Date start;
        Date end;
        Date spanStart;
        Date spanEnd;
    };
    // The start goes down to its hour and the end up to the next one, even from a full hour: 10:12
    // to 11:00 spans 10:00 to 12:00.
    const std::vector<Case> cases{
        {localTime(10, 12), localTime(10, 40), localTime(10, 0), localTime(11, 0)},
        {localTime(10, 12), localTime(11, 0), localTime(10, 0), localTime(12, 0)},
        {localTime(9, 59), localTime(10, 1), localTime(9, 0), localTime(11, 0)},
    };
    for (const Case& day : cases) {
        DaySheet sheet = morning();
        sheet.start = day.start;
        sheet.end = day.end;
        Lanes shown(sheet);
        ASSERT_TRUE(shown.lanes->fullSpan());
        EXPECT_EQ(shown.lanes->fullSpan()->first, day.spanStart);
        EXPECT_EQ(shown.lanes->fullSpan()->second, day.spanEnd);
    }
}

TEST(DayLanes, ZoomStopsAtTwoMinutesAndPanStaysInTheDay) {
    Lanes shown;
    DayLanesView& lanes = *shown.lanes;
    // Twelve steps are more than the limit takes, so the span is held at exactly 120 s rather than
    // shrinking on.
    for (int step = 0; step < 12; ++step) lanes.zoomIn();
    ASSERT_TRUE(lanes.visible());
    EXPECT_DOUBLE_EQ(at(lanes.visible()->second) - at(lanes.visible()->first), 120);

    // A wheel far to the left stops at the day's start, the span unchanged.
    QWheelEvent wheel(QPointF(300, 30), lanes.mapToGlobal(QPointF(300, 30)), QPoint(30000, 0), QPoint(), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&lanes, &wheel);
    // The start meant here is the span's full hour, 10:00, not the first clip's 10:12.
    EXPECT_EQ(lanes.visible()->first, localTime(10, 0));
    EXPECT_DOUBLE_EQ(at(lanes.visible()->second) - at(lanes.visible()->first), 120);

    // Doubling 2 minutes five times gives 64, more than the day's 60, so twelve steps go well past
    // it. An empty visible() means that the whole day shows.
    for (int step = 0; step < 12; ++step) lanes.zoom(std::nullopt, 2);
    EXPECT_FALSE(lanes.visible());
}

TEST(DayLanes, ADragChoosesAStretchAndAShortOneIsAClick) {
    Lanes shown;
    DayLanesView& lanes = *shown.lanes;
    const int y = 30;
    drag(lanes, 700, 760, y);
    ASSERT_EQ(shown.told.size(), 1u);
    ASSERT_TRUE(shown.told[0]);
    // Compared through the view's own timeAt, so the test doesn't depend on the width of the label
    // column.
    EXPECT_EQ(shown.told[0]->first, *lanes.timeAt(700));
    EXPECT_EQ(shown.told[0]->second, *lanes.timeAt(760));

    // Two points of movement is a click, here on an empty stretch of the lane.
    drag(lanes, 700, 702, y);
    ASSERT_EQ(shown.told.size(), 2u);
    EXPECT_FALSE(shown.told[1]);

    // 30 s after the 5-second clip's start still picks its own 5 s.
    const int x = int(std::lround(lanes.xPosition(localTime(10, 20, 30))));
    drag(lanes, x, x, y);
    ASSERT_EQ(shown.told.size(), 3u);
    EXPECT_EQ(shown.told[2], (Stretch{localTime(10, 20), localTime(10, 20, 5)}));

    // The label column is not the track.
    drag(lanes, 40, 40, y);
    // A press there reports nothing at all, unlike the click on an empty stretch of the lane,
    // which reports an empty one.
    EXPECT_EQ(shown.told.size(), 3u);
}

TEST(DayLanes, StepsThroughThePartsOfTheDay) {
    DaySheet sheet = morning();
    sheet.parts = {Chapter{"prep", "Prep", localTime(10, 12), localTime(10, 20), 3},
                   Chapter{"open", "Open", std::nullopt, std::nullopt, 0},
                   Chapter{"vows", "Vows", localTime(10, 20), localTime(10, 40), 5}};
    Lanes shown(sheet);
    // Open has no times to make a stretch of: three steps from nothing end on Vows, the last part.
    // Stepping back from nothing starts at the end, again with Vows.
    shown.lanes->stepPart(1);
    EXPECT_EQ(shown.lanes->stretch, (Stretch{localTime(10, 12), localTime(10, 20)}));
    shown.lanes->stepPart(1);
    shown.lanes->stepPart(1);
    EXPECT_EQ(shown.lanes->stretch, (Stretch{localTime(10, 20), localTime(10, 40)}));
    EXPECT_EQ(shown.told.size(), 3u);
    shown.lanes->stretch.reset();
    shown.lanes->stepPart(-1);
    EXPECT_EQ(shown.lanes->stretch, (Stretch{localTime(10, 20), localTime(10, 40)}));
}

TEST(DayLanes, GapAndLaneTexts) {
    // Lengths are in seconds and minutes are cut, not rounded: 59.9 min reads 59. From an hour on,
    // the minutes are written even when they are zero.
    const std::vector<std::pair<double, QString>> gaps{
        {59.9 * 60, "59 min"}, {61 * 60, "1 h 1 min"}, {120 * 60, "2 h 0 min"}, {20 * 60, "20 min"}};
    for (const auto& [length, text] : gaps) EXPECT_EQ(gapText(length), text) << length;
    EXPECT_EQ(shotsText(1), "1 shot");
    EXPECT_EQ(shotsText(0), "0 shots");
    EXPECT_EQ(shotsText(12), "12 shots");
}

TEST(DayLanes, HeightFollowsTheLanes) {
    Lanes empty(std::nullopt);
    EXPECT_EQ(empty.lanes->sizeHint().height(), 38);
    DaySheet sheet = morning();
    DayLane sound;
    sound.name = "Zoom";
    sound.audioOnly = true;
    sheet.lanes.push_back(sound);
    Lanes shown(sheet);
    // The two lanes add 44 + 26 = 70 to the 38 that a view without a sheet takes.
    EXPECT_EQ(shown.lanes->sizeHint().height(), 22 + 44 + 26 + 16);
}

// The hour ticks of a zone half an hour off UTC stand on its own hours.
TEST(DayLanes, ClockTicksCountFromTheLocalDay) {
    const char* before = std::getenv("TZ");
    // Copied, as setenv may invalidate the pointer getenv gave. Afterwards before is only compared
    // with null, to tell an unset TZ from an empty one.
    const std::string kept = before != nullptr ? before : "";
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    {
        DaySheet sheet = morning();
        // 06:10 here is 00:40 UTC, so ticks counted in UTC hours would fall on half past, such as
        // 06:30, instead of on 06:00 and 07:00.
        sheet.start = localTime(6, 10);
        sheet.end = localTime(6, 50);
        // A track 100 wide gives hour steps.
        Lanes shown(sheet, 212);
        double step = 0;
        const std::vector<Date> ticks = shown.lanes->clockTicks(&step);
        EXPECT_EQ(step, 3600);
        ASSERT_FALSE(ticks.empty());
        EXPECT_EQ(ticks.front(), localTime(6, 0));
        EXPECT_EQ(ticks.back(), localTime(7, 0));
    }
    if (before != nullptr)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(DayMode, AProjectWithoutRecordingTimesShowsWhy) {
    testing::BrowseBench shown;
    shown.flow.setBrowse(Browse::day);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !shown.explore.loading; }));
    shown.settle();
    EXPECT_EQ(shown.host.grid->empty->state(),
              EmptyStateView::State(EmptyStateView::Message{"No clip in this project has a recording time."}));
}

TEST(DayMode, AStretchListsItsShotsOrSaysNothingWasRecorded) {
    testing::BrowseBench shown;
    std::mutex mutex;
    std::vector<Stretch> asked;
    shown.flow.commands.day = [](Studio&, ProjectID, std::optional<Date>) {
        return std::optional<DaySheet>(morning());
    };
    shown.flow.commands.clips = [](Studio&, ProjectID) { return std::vector<Clip>{}; };
    shown.flow.commands.shotsBetween = [&](Studio&, ProjectID, Date from, Date to) {
        // The command runs on the studio's thread, hence the lock. The first query gets one shot
        // and later ones none, so the dragged stretch is the empty one.
        const std::lock_guard lock(mutex);
        asked.push_back({from, to});
        return asked.size() == 1 ? std::vector<ShotResult>{testing::browseResult(1)} : std::vector<ShotResult>{};
    };
    shown.flow.setBrowse(Browse::day);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !shown.explore.loading; }));
    shown.settle();
    ASSERT_EQ(asked.size(), 1u);
    // The whole day first.
    EXPECT_EQ(asked[0], (Stretch{localTime(10, 12), localTime(10, 40)}));
    EXPECT_EQ(shown.host.grid->results().size(), 1u);

    DayLanesView& lanes = *shown.explore.lanes;
    ASSERT_TRUE(lanes.isVisible());
    const int y = 30;
    drag(lanes, 500, 540, y);
    shown.settle();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], (Stretch{*lanes.timeAt(500), *lanes.timeAt(540)}));
    EXPECT_EQ(shown.explore.stretch, asked[1]);
    EXPECT_TRUE(shown.host.grid->results().empty());
    EXPECT_EQ(shown.host.grid->empty->state(),
              EmptyStateView::State(EmptyStateView::Message{"Nothing was recorded then."}));

    // Zooming in from the menu stops at two minutes.
    for (int step = 0; step < 12; ++step) shown.flow.perform("zoomDayIn");
    ASSERT_TRUE(lanes.visible());
    EXPECT_DOUBLE_EQ(at(lanes.visible()->second) - at(lanes.visible()->first), 120);
}

TEST(DayMode, ThePlayheadFollowsTheViewerInsideTheDay) {
    testing::BrowseBench shown;
    shown.flow.commands.day = [](Studio&, ProjectID, std::optional<Date>) {
        return std::optional<DaySheet>(morning());
    };
    shown.flow.commands.clips = [](Studio&, ProjectID) { return std::vector<Clip>{}; };
    shown.flow.commands.shotsBetween = [](Studio&, ProjectID, Date, Date) { return std::vector<ShotResult>{}; };
    shown.flow.setBrowse(Browse::day);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !shown.explore.loading; }));
    Clip clip = testing::browseClip(1);
    clip.recordedAt = localTime(10, 39);
    shown.flow.moveDayPlayhead(clip, 60);
    // 10:39 plus 60 s is the day's end, 10:40, which still counts; one second more and the
    // playhead is gone.
    EXPECT_EQ(shown.explore.lanes->playhead(), localTime(10, 40));
    shown.flow.moveDayPlayhead(clip, 61);
    EXPECT_FALSE(shown.explore.lanes->playhead());
}

} // namespace
} // namespace tarnix
