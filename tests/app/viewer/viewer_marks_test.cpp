#include <gtest/gtest.h>

#include <QLabel>
#include <functional>

#include "app/viewer/range_bar.h"
#include "app/viewer/transcript_view.h"
#include "app/viewer/viewer_controls.h"
#include "viewer_fixture.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;
using testing::ViewerBench;

TEST(Marks, AnOutOnTheInPointsFrameKeepsItAndAnEarlierOneClearsIt) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    ASSERT_TRUE(bench.show(bench.result(1, 2)));
    viewer.markIn();
    EXPECT_EQ(viewer.inPoint, 2);
    viewer.markOut();
    EXPECT_EQ(viewer.inPoint, 2);
    EXPECT_NEAR(viewer.outPoint.value_or(-1), 2.04, 1e-9) << "the out point is the end of the frame on screen";
    EXPECT_EQ(viewer.rangeBar->inPoint, viewer.inPoint);
    EXPECT_EQ(viewer.readout->text(), "00:00:02:00  [00:00:02:00–00:00:02:01]");

    viewer.stepFrames(-2);
    ASSERT_TRUE(bench.settlesOn(48));
    viewer.markOut();
    EXPECT_FALSE(viewer.inPoint);
    EXPECT_NEAR(viewer.outPoint.value_or(-1), 1.96, 1e-9);
    EXPECT_EQ(viewer.readout->text(), "00:00:01:23  [–00:00:01:24]");

    viewer.clearMarks();
    EXPECT_FALSE(viewer.outPoint);
    EXPECT_EQ(viewer.readout->text(), "00:00:01:23");
}

TEST(Marks, EveryMarkButTheWordsOwnLetsGoOfTheWordSelection) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    ASSERT_TRUE(bench.show(bench.result(1, 2)));
    struct Case {
        const char* name;
        std::function<void()> mark;
    };
    const Case cases[] = {
        {"mark in", [&] { viewer.markIn(); }},
        {"mark out", [&] { viewer.markOut(); }},
        {"mark the shot", [&] { viewer.markShot(); }},
        {"clear the marks", [&] { viewer.clearMarks(); }},
        {"a bracket dragged", [&] { viewer.setMarks(1.2, 1.6, false); }},
        {"a bracket let go", [&] { viewer.setMarks(1.2, 1.6, true); }},
    };
    for (const Case& row : cases) {
        viewer.transcript->select(TranscriptView::Selection{2, 3});
        row.mark();
        EXPECT_FALSE(viewer.transcript->selection) << row.name;
    }
    // A select's trim by mark in lets go of it too.
    Range select;
    select.id = RangeID{4};
    select.shotID = bench.shots[1].id;
    select.range = {1, 1.8};
    viewer.showStackItem(select, bench.clip, bench.shots[1]);
    viewer.transcript->select(TranscriptView::Selection{0, 1});
    viewer.markIn();
    EXPECT_FALSE(viewer.transcript->selection);
}

TEST(Marks, TheMarkedRangeNeverSwapsItsPoints) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    Clip clip = bench.clip;
    clip.duration = 12;
    Shot shot = bench.shots[1];
    shot.range = {2, 10};
    viewer.current = ShotResult(shot, clip, 1, 5, std::nullopt, {}, {}, false, {});
    struct Case {
        std::optional<double> in;
        std::optional<double> out;
        std::optional<TimeRange> hint;
        TimeRange marked;
    };
    const Case cases[] = {
        {9, std::nullopt, TimeRange{5, 8}, {2, 10}},
        {std::nullopt, std::nullopt, std::nullopt, {2, 10}},
        {std::nullopt, std::nullopt, TimeRange{5, 8}, {5, 8}},
        {6, std::nullopt, TimeRange{5, 8}, {6, 8}},
        {4, 7, TimeRange{5, 8}, {4, 7}},
        {7, 4, std::nullopt, {2, 10}},
    };
    for (const Case& row : cases) {
        viewer.inPoint = row.in;
        viewer.outPoint = row.out;
        viewer.hintPoints = row.hint;
        EXPECT_EQ(viewer.markedRange(), row.marked);
    }
    viewer.current.reset();
    EXPECT_FALSE(viewer.markedRange());
}

TEST(Marks, GoingToTheOutLandsOnTheLastFrameInside) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    ASSERT_TRUE(bench.show(bench.result(2, 3.2)));
    viewer.inPoint = 2;
    viewer.outPoint = 4;
    viewer.goToOut();
    ASSERT_TRUE(bench.settlesOn(99));
    // mpv reports the time to an audio sample, well inside the frame.
    EXPECT_NEAR(viewer.player->currentTime(), 3.96, 1e-3);
    viewer.goToIn();
    EXPECT_TRUE(bench.settlesOn(50));
}

TEST(Marks, TheReadoutCountsFramesOrTheSourceTimecode) {
    Clip clip;
    clip.duration = 3600;
    const double ntsc = 1001.0 / 30000;
    EXPECT_EQ(ViewerController::timecodeText(clip, 30 * ntsc, ntsc), "00:00:01:00");
    EXPECT_EQ(ViewerController::timecodeText(clip, 29 * ntsc, ntsc), "00:00:00:29");
    EXPECT_EQ(ViewerController::timecodeText(clip, 3725.5, 0.04), "01:02:05:12");
    EXPECT_EQ(ViewerController::timecodeText(clip, -3, 0.04), "00:00:00:00");
    clip.timecode = SourceTimecode(0, 30000, 1001, true, SourceTimecode::Origin::container);
    EXPECT_EQ(ViewerController::timecodeText(clip, 60 * 1.001, ntsc), "00:01:00;02");
    clip.timecode = SourceTimecode(25 * 3600 * 10, 25, 1, false, SourceTimecode::Origin::container);
    EXPECT_EQ(ViewerController::timecodeText(clip, 1.48, 0.04), "10:00:01:12");
}

TEST(Marks, ALoopToTheClipsEndKeepsLooping) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    ASSERT_TRUE(bench.show(bench.result(2, 3), TimeRange{3, 4}));
    viewer.flipLooping();
    EXPECT_TRUE(viewer.loopToggle->isOn);
    viewer.player->play();
    // The player pauses at the end of the item; the loop starts it over.
    for (int lap = 0; lap < 2; ++lap) {
        ASSERT_TRUE(processEventsUntil([&] { return viewer.player->currentTime() > 3.9; })) << lap;
        ASSERT_TRUE(processEventsUntil([&] { return viewer.player->currentTime() < 3.5; })) << lap;
    }
    EXPECT_NE(viewer.player->rate(), 0);

    // Without looping the end of the item stays the end.
    viewer.flipLooping();
    ASSERT_TRUE(processEventsUntil([&] { return viewer.player->rate() == 0; }));
    EXPECT_NEAR(viewer.player->currentTime(), 3.96, 1e-3);
}

TEST(Marks, ALoopInsideTheShotRestartsAtItsOutWhilePlaying) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    ASSERT_TRUE(bench.show(bench.result(1, 1), TimeRange{1, 1.4}));
    viewer.toggleLoop();
    EXPECT_TRUE(viewer.isLooping);
    double latest = 0;
    for (int lap = 0; lap < 2; ++lap) {
        ASSERT_TRUE(processEventsUntil([&] { return viewer.player->currentTime() >= 1.3; }));
        ASSERT_TRUE(processEventsUntil([&] {
            latest = std::max(latest, viewer.player->currentTime());
            return viewer.player->currentTime() < 1.2;
        }));
    }
    EXPECT_LT(latest, 1.6) << "it went back at the out, not at the clip's end";
}

} // namespace
} // namespace tarnix
