/*
 * Checks the in and out marks, the word selection they clear, and looping, against a real player
 * on the 4 s luma clip. At 25 frames a second frame N starts at N × 0.04 s, and the expected times
 * follow from that. Each test shows a result, calls the marks and then reads the state, the views
 * or the player. Seeks and playback finish later, so the tests run events until the wanted frame
 * or time arrives.
 */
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
    viewer.marks.markIn();
    EXPECT_EQ(viewer.state.inPoint(), 2);
    // Frame 50 is on screen, from 2.00 to 2.04. The out takes its end, which is later than the in
    // at 2, so both marks stand.
    viewer.marks.markOut();
    EXPECT_EQ(viewer.state.inPoint(), 2);
    EXPECT_NEAR(viewer.state.outPoint().value_or(-1), 2.04, 1e-9) << "the out point is the end of the frame on screen";
    EXPECT_EQ(viewer.views.rangeBar->inPoint, viewer.state.inPoint());
    EXPECT_EQ(viewer.views.readout->text(), "00:00:02:00  [00:00:02:00–00:00:02:01]");
    // Read aloud by its name, and told in words when pointed at.
    EXPECT_EQ(viewer.views.readout->accessibleName(), "Timecode");
    EXPECT_EQ(viewer.views.readout->toolTip(), "00:00:02:00, in 00:00:02:00, out 00:00:02:01");

    // Two frames back from 50 is 48. The wait matters because the mark is taken from the frame on
    // screen: its end is 49 × 0.04 = 1.96, before the in at 2, so the in is dropped. The readout
    // shows 1.96 as one second and 24 frames.
    viewer.transport.stepFrames(-2);
    ASSERT_TRUE(bench.settlesOn(48));
    viewer.marks.markOut();
    EXPECT_FALSE(viewer.state.inPoint());
    EXPECT_NEAR(viewer.state.outPoint().value_or(-1), 1.96, 1e-9);
    EXPECT_EQ(viewer.views.readout->text(), "00:00:01:23  [–00:00:01:24]");

    viewer.marks.clearMarks();
    EXPECT_FALSE(viewer.state.outPoint());
    EXPECT_EQ(viewer.views.readout->text(), "00:00:01:23");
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
        {"mark in", [&] { viewer.marks.markIn(); }},
        {"mark out", [&] { viewer.marks.markOut(); }},
        {"mark the shot", [&] { viewer.marks.markShot(); }},
        {"clear the marks", [&] { viewer.marks.clearMarks(); }},
        {"a bracket dragged", [&] { viewer.marks.setMarks(1.2, 1.6, false); }},
        {"a bracket let go", [&] { viewer.marks.setMarks(1.2, 1.6, true); }},
    };
    for (const Case& row : cases) {
        // Selected afresh for each row, as the row before has cleared it.
        viewer.views.transcript->select(TranscriptView::Selection{2, 3});
        row.mark();
        EXPECT_FALSE(viewer.views.transcript->selection) << row.name;
    }
    // A select's trim by mark in lets go of it too.
    Range select;
    select.id = RangeID{4};
    select.shotID = bench.shots[1].id;
    select.range = {1, 1.8};
    viewer.showStackItem(select, bench.clip, bench.shots[1]);
    viewer.views.transcript->select(TranscriptView::Selection{0, 1});
    viewer.marks.markIn();
    EXPECT_FALSE(viewer.views.transcript->selection);
}

TEST(Marks, GoingToTheOutLandsOnTheLastFrameInside) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    ASSERT_TRUE(bench.show(bench.result(2, 3.2)));
    // An out at 4 is the clip's very end, where no frame starts. The last frame inside is 99,
    // which starts at 3.96; the in at 2 is frame 50.
    viewer.state.setMarks(2, 4);
    viewer.marks.goToOut();
    ASSERT_TRUE(bench.settlesOn(99));
    // mpv reports the time to an audio sample, well inside the frame.
    EXPECT_NEAR(viewer.player->currentTime(), 3.96, 1e-3);
    viewer.marks.goToIn();
    EXPECT_TRUE(bench.settlesOn(50));
}

TEST(Marks, ALoopToTheClipsEndKeepsLooping) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    // The out is also the end of the clip, so playback can't run past it and the restart has to
    // come from the player stopping there.
    ASSERT_TRUE(bench.show(bench.result(2, 3), TimeRange{3, 4}));
    viewer.marks.flipLooping();
    EXPECT_TRUE(viewer.views.loopToggle->isOn);
    viewer.player->play();
    // The player pauses at the end of the item; the loop starts it over.
    for (int lap = 0; lap < 2; ++lap) {
        // A lap needs both waits: playback starts at 3, which would already meet the second one
        // alone.
        ASSERT_TRUE(processEventsUntil([&] { return viewer.player->currentTime() > 3.9; })) << lap;
        ASSERT_TRUE(processEventsUntil([&] { return viewer.player->currentTime() < 3.5; })) << lap;
    }
    EXPECT_NE(viewer.player->rate(), 0);

    // Without looping the end of the item stays the end.
    viewer.marks.flipLooping();
    // The rate falls to 0 with the time resting on frame 99, at 3.96, instead of returning to 3.
    ASSERT_TRUE(processEventsUntil([&] { return viewer.player->rate() == 0; }));
    EXPECT_NEAR(viewer.player->currentTime(), 3.96, 1e-3);
}

TEST(Marks, ALoopInsideTheShotRestartsAtItsOutWhilePlaying) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    ASSERT_TRUE(bench.show(bench.result(1, 1), TimeRange{1, 1.4}));
    // Nothing here calls play(), so the waits below also depend on this call starting playback.
    viewer.marks.toggleLoop();
    EXPECT_TRUE(viewer.state.isLooping());
    double latest = 0;
    for (int lap = 0; lap < 2; ++lap) {
        ASSERT_TRUE(processEventsUntil([&] { return viewer.player->currentTime() >= 1.3; }));
        ASSERT_TRUE(processEventsUntil([&] {
            // Keeps the latest time seen before each jump back. The limit of 1.6 allows 0.2 s, or
            // five frames, past the out at 1.4, yet stays well short of the shot's end at 3.
            latest = std::max(latest, viewer.player->currentTime());
            return viewer.player->currentTime() < 1.2;
        }));
    }
    EXPECT_LT(latest, 1.6) << "it went back at the out, not at the clip's end";
}

} // namespace
} // namespace tarnix
