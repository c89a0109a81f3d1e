/*
 * Shows selects of a stack in the viewer, and checks what differs from showing a search result. A
 * select brings its own in and out and a chip leading to its source shot, while marks made on an
 * earlier result are parked under that result's shot. Marking while a select is shown reports a
 * trim to the host instead of setting marks in the viewer's state. The tests wait for the player
 * to settle, and for the clip's frame duration where marks or playback depend on it.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QTextDocument>

#include "app/kit/chip.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/title_strip.h"
#include "app/viewer/transcript_view.h"
#include "app/viewer/viewer_controls.h"
#include "core/stacks/stack_item.h"
#include "transcript_words.h"
#include "viewer_fixture.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;
using testing::spoken;
using testing::ViewerBench;

Range select(std::int64_t id, ShotID shot, TimeRange range) {
    Range made;
    made.id = RangeID{id};
    made.stackID = StackID{1};
    made.shotID = shot;
    made.range = range;
    return made;
}

// The viewer over the luma clip and a 20-s clip beside it.
struct StackItemBench : ViewerBench {
    // Base classes are built before members, so the viewer bench is ready when the long clip is
    // added to it.
    Long other = addLongClip();

    // The item is checked first because a clip just shown may not be loaded yet. The tolerance is
    // a little over half of a 0.04-s frame, and no seek may be pending, so a position passed on
    // the way elsewhere doesn't count.
    bool settlesAt(double seconds) {
        return processEventsUntil([&] {
            return viewer->player->item() && std::abs(viewer->player->currentTime() - seconds) < 0.021 &&
                   viewer->player->seeksInFlight() == 0;
        });
    }
};

TEST(ShowingAStackItem, TheSelectIsShownWithItsOwnMarksAndTheSourceChip) {
    StackItemBench bench;
    ViewerController& viewer = *bench.viewer;
    ASSERT_TRUE(bench.show(bench.result(1, 1.5, TimeRange{1.2, 1.8})));
    viewer.marks.markIn();

    // The select covers 12 to 17 s of a shot that runs from 10 to 20 s, so a mix-up of the two
    // ranges shows in the range bar checks below.
    const Range range = select(7, bench.other.shots[1].id, {12, 17});
    viewer.showStackItem(range, bench.other.clip, bench.other.shots[1]);
    EXPECT_EQ(viewer.views.strip->text(), "B002_C001 · 0:12–0:17 · 5.0 s");
    EXPECT_TRUE(viewer.views.sourceChip->isVisible());
    EXPECT_TRUE(viewer.views.labelChips->findChildren<QWidget*>().isEmpty());
    // A select takes the place of the current result; its range id becomes the swap target.
    EXPECT_FALSE(viewer.state.current());
    EXPECT_EQ(viewer.state.swapTarget(), range.id);
    EXPECT_EQ(viewer.views.rangeBar->inPoint, 12);
    EXPECT_EQ(viewer.views.rangeBar->outPoint, 17);
    EXPECT_FALSE(viewer.views.rangeBar->hit());
    EXPECT_EQ(viewer.views.rangeBar->shot, (TimeRange{10, 20}));
    // Set marks, not a hint: the transcript's kept bar is solid.
    EXPECT_EQ(viewer.views.transcript->keptRange, (TimeRange{12, 17}));
    EXPECT_TRUE(viewer.views.transcript->keptMarked);
    ASSERT_TRUE(bench.settlesAt(12));
    EXPECT_EQ(viewer.player->rate(), 0);
    // The marks of the result shown before wait for its shot.
    EXPECT_TRUE(viewer.state.pendingMarks().contains(bench.shots[1].id));

    // The method and the chip's tap lead to the same request, so the host hears of the same range
    // twice.
    viewer.goToSourceShot();
    viewer.views.sourceChip->onTap();
    EXPECT_EQ(bench.host.sourcesAsked, (std::vector<RangeID>{range.id, range.id}));
    viewer.showResult(bench.result(1, 1.5));
    viewer.goToSourceShot();
    // With a result shown, the call adds no request: the count stays at the two made for the
    // select.
    EXPECT_EQ(bench.host.sourcesAsked.size(), 2u) << "a result has no source shot";
    EXPECT_FALSE(viewer.views.sourceChip->isVisible());
}

TEST(ShowingAStackItem, TheSameClipOnlyMovesThePlayer) {
    StackItemBench bench;
    ViewerController& viewer = *bench.viewer;
    bench.addTranscript(bench.other.clip.id, {spoken(12, {{"hello", 12.2, 12.6}}), spoken(3, {{"early", 3.0, 3.5}})});
    const Range twelve = select(7, bench.other.shots[1].id, {12, 17});
    viewer.showStackItem(twelve, bench.other.clip, bench.other.shots[1]);
    ASSERT_TRUE(bench.settlesAt(12));
    // Staged: the clip's frames are known.
    ASSERT_TRUE(processEventsUntil([&] { return viewer.state.frameDuration() == 0.04; }));
    // The words arrive after the clip is shown. Reading the document revision before they are in
    // would make their first layout look like a rebuild.
    ASSERT_TRUE(processEventsUntil([&] { return viewer.views.transcript->words.size() == 2; }));

    // The same item with the playhead inside keeps it there, paused.
    viewer.player->seek(14);
    viewer.player->play();
    // The player must be running and past 14 s, so that both the pause and the kept position are
    // real changes to observe.
    ASSERT_TRUE(processEventsUntil([&] { return viewer.player->rate() != 0 && viewer.player->currentTime() > 14; }));
    viewer.showStackItem(twelve, bench.other.clip, bench.other.shots[1]);
    ASSERT_TRUE(processEventsUntil([&] { return viewer.player->rate() == 0; }));
    QTest::qWait(200);
    // A seek back to the select's in would put the player at 12 s, well below this limit.
    EXPECT_GT(viewer.player->currentTime(), 13.9);

    // Another select of the clip: a seek to its in, the transcript kept.
    const int revision = viewer.views.transcript->text->document()->revision();
    viewer.showStackItem(select(8, bench.other.shots[0].id, {3, 8}), bench.other.clip, bench.other.shots[0]);
    ASSERT_TRUE(bench.settlesAt(3));
    // Qt raises the revision whenever the document is edited, so an equal number shows the text
    // was not laid out again.
    EXPECT_EQ(viewer.views.transcript->text->document()->revision(), revision);
    // The word at 3.0 s has index 0 although its segment was added after the one at 12 s: words
    // are held in time order.
    EXPECT_EQ(viewer.views.transcript->currentIndex, 0) << "its in is revealed";
    EXPECT_EQ(viewer.views.strip->text(), "B002_C001 · 0:03–0:08 · 5.0 s");
}

TEST(ShowingAStackItem, MarksTrimTheSelectToWholeFramesAndNeverEmpty) {
    StackItemBench bench;
    ViewerController& viewer = *bench.viewer;
    // A reference, so trims recorded later are seen here.
    const std::vector<std::tuple<RangeID, double, double>>& trims = bench.host.trims;
    viewer.showStackItem(select(9, bench.other.shots[0].id, {3, 8}), bench.other.clip, bench.other.shots[0]);
    ASSERT_TRUE(bench.settlesAt(3));
    ASSERT_TRUE(processEventsUntil([&] { return viewer.state.frameDuration() == 0.04; }));

    viewer.transport.seekExactly(7.95);
    ASSERT_TRUE(bench.settlesAt(7.92));
    // The frame on screen starts at 7.92 s, too close to the out at 8. The in is held back to 8 −
    // 0.1 = 7.9.
    viewer.marks.markIn();
    viewer.transport.seekExactly(3.02);
    ASSERT_TRUE(bench.settlesAt(3.0));
    // An out takes the end of the frame on screen, 3.04 s, which would leave less than a tenth of
    // a second, so it becomes 3.1. The in is still 3, because the first trim was reported to the
    // host and not applied to the select on show.
    viewer.marks.markOut();
    ASSERT_EQ(trims.size(), 2u);
    EXPECT_EQ(std::get<0>(trims[0]), RangeID{9});
    EXPECT_NEAR(std::get<1>(trims[0]), 7.9, 1e-9);
    EXPECT_NEAR(std::get<2>(trims[0]), 8.0, 1e-9);
    EXPECT_NEAR(std::get<1>(trims[1]), 3.0, 1e-9);
    EXPECT_NEAR(std::get<2>(trims[1]), 3.1, 1e-9);
    // Marks of a select are its own: the viewer keeps none.
    EXPECT_FALSE(viewer.state.inPoint());
    EXPECT_FALSE(viewer.state.outPoint());
}

} // namespace
} // namespace tarnix
