#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>

#include "app/kit/chip.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/title_strip.h"
#include "core/studio/studio.h"
#include "viewer_fixture.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;
using testing::ViewerBench;

// The viewer over the luma clip, counting what it tells the drawer.
struct PreviewBench : ViewerBench {
    int& ends = host.previewEnds;
    std::vector<std::pair<double, int>>& progress = host.progress;
    // The proxy frame painted last, and where the player stood, when the preview ended.
    std::optional<std::int64_t> paintedAtEnd;
    double playerAtEnd = -1;

    PreviewBench() {
        host.atPreviewEnd = [this] {
            paintedAtEnd = viewer->state.staged().paintedPoint;
            playerAtEnd = viewer->player->currentTime();
        };
    }

    ViewerController::PreviewItem item(std::size_t shot, TimeRange range) const { return {clip, range, shots[shot]}; }
    bool ended() {
        return processEventsUntil([&] { return ends > 0; }) && ends == 1 && !viewer->state.isPreviewing();
    }
    double furthest(int index) const {
        double most = -1;
        for (const auto& [elapsed, at] : progress)
            if (at == index) most = std::max(most, elapsed);
        return most;
    }
};

TEST(StackPreview, AStartPastTheEndDoesNothingAndTheLastSelectPlaysOnce) {
    PreviewBench bench;
    ViewerController& viewer = *bench.viewer;
    const std::vector<ViewerController::PreviewItem> items{bench.item(0, {0.2, 0.6}), bench.item(1, {1.2, 1.6})};
    viewer.startStackPreview(items, 2);
    viewer.startStackPreview(items, -1);
    EXPECT_FALSE(viewer.state.isPreviewing());
    EXPECT_EQ(bench.ends, 0);

    viewer.startStackPreview(items, 1);
    EXPECT_TRUE(viewer.state.isPreviewing());
    EXPECT_EQ(viewer.views.strip->text(), "Preview 2/2 · A001_C002 · 0:01 · 0.4 s");
    EXPECT_FALSE(viewer.views.sourceChip->isVisible());
    EXPECT_FALSE(viewer.views.rangeBar->inPoint);
    EXPECT_EQ(viewer.views.rangeBar->shot, (TimeRange{1.2, 1.6}));
    ASSERT_TRUE(bench.ended());
    EXPECT_EQ(viewer.player->rate(), 0);
    ASSERT_FALSE(bench.progress.empty());
    for (const auto& [elapsed, index] : bench.progress) {
        EXPECT_EQ(index, 1);
        EXPECT_GE(elapsed, 0.4 - 1e-9);
        EXPECT_LE(elapsed, 0.81);
    }
    // It played to half a frame before its out point, however late the last
    // report before that came on a busy machine.
    EXPECT_GT(bench.furthest(1), 0.4);
    EXPECT_GE(bench.playerAtEnd, 1.6 - 0.5 * viewer.state.frameDuration() - 1e-6);
}

// Once the preview is over, the title line names the select left on screen
// as a select, no longer counted as the preview's.
TEST(StackPreview, TheTitleLineNamesTheSelectLeftOnScreenAtTheEnd) {
    PreviewBench bench;
    ViewerController& viewer = *bench.viewer;
    ASSERT_TRUE(bench.show(bench.result(0, 0.3)));
    viewer.startStackPreview({bench.item(0, {0.2, 0.6}), bench.item(1, {1.2, 1.6})}, 0);
    EXPECT_EQ(viewer.views.strip->text(), "Preview 1/2 · A001_C002 · 0:00 · 0.4 s");
    ASSERT_TRUE(bench.ended());
    EXPECT_EQ(viewer.views.strip->text(), "A001_C002 · 0:01–0:01 · 0.4 s");
}

TEST(StackPreview, SelectsOfOneClipOnlySeekAndATooShortOneIsPassedAtOnce) {
    PreviewBench bench;
    ViewerController& viewer = *bench.viewer;
    viewer.startStackPreview({bench.item(0, {0.2, 0.5}), bench.item(1, {2.0, 2.01}), bench.item(2, {3.0, 3.3})}, 0);
    ASSERT_TRUE(bench.ended());
    // Staged once, for the first select: the others moved the player.
    EXPECT_EQ(viewer.state.staged().shot->id, bench.shots[0].id);
    // The 2.00–2.01 select ends before it starts, half a frame early.
    EXPECT_LE(bench.furthest(1), 0.31);
    EXPECT_GT(bench.furthest(2), 0.3);
    EXPECT_LE(bench.furthest(2), 0.61);
    EXPECT_GE(bench.playerAtEnd, 3.3 - 0.5 * viewer.state.frameDuration() - 1e-6);
}

TEST(StackPreview, ASelectThatCanOnlyBeShownIsHeldForItsLength) {
    PreviewBench bench;
    ViewerController& viewer = *bench.viewer;
    // The clip's drive is going away and there is no audio copy: a still.
    viewer.state.startEjecting(bench.card);
    viewer.startStackPreview({bench.item(1, {1, 3})}, 0);
    ASSERT_TRUE(bench.ended());
    ASSERT_GE(bench.progress.size(), 15u);
    EXPECT_NEAR(bench.progress.front().first, 0, 0.01);
    EXPECT_EQ(bench.progress.back().first, 2);
    for (std::size_t index = 1; index < bench.progress.size(); ++index) {
        const double step = bench.progress[index].first - bench.progress[index - 1].first;
        EXPECT_GE(step, 0.0);
        EXPECT_LT(step, 0.3);
    }
    // The offline frame followed the elapsed time to the select's end.
    std::optional<std::int64_t> last;
    bench.service.thread.run([&] { last = bench.service.studio->proxy.frameIndex(3); });
    EXPECT_EQ(bench.paintedAtEnd, last);
}

TEST(StackPreview, SeekingMovesWithinTheSelectOrPastTheEndStops) {
    PreviewBench bench;
    ViewerController& viewer = *bench.viewer;
    viewer.startStackPreview({bench.item(0, {0.2, 2.6}), bench.item(1, {3.0, 3.6})}, 0);
    ASSERT_TRUE(processEventsUntil([&] { return viewer.state.preview().boundary.has_value(); }));
    const double boundary = viewer.state.preview().boundary->seconds;
    EXPECT_NEAR(boundary, 2.58, 1e-9);

    // Within the playing select the player moves; nothing is armed anew.
    viewer.seekPreview(1.0);
    EXPECT_EQ(viewer.state.preview().index, 0);
    ASSERT_TRUE(viewer.state.preview().boundary);
    EXPECT_EQ(viewer.state.preview().boundary->seconds, boundary);
    ASSERT_TRUE(processEventsUntil([&] { return viewer.player->currentTime() >= 1.2; }));

    viewer.seekPreview(100);
    ASSERT_TRUE(bench.ended());
}

TEST(StackPreview, ShowingAResultEndsThePreviewOnce) {
    PreviewBench bench;
    ViewerController& viewer = *bench.viewer;
    viewer.startStackPreview({bench.item(0, {0.2, 0.9}), bench.item(1, {1.2, 2.9})}, 0);
    ASSERT_TRUE(processEventsUntil([&] { return !bench.progress.empty(); }));
    viewer.showResult(bench.result(2, 3.5));
    EXPECT_EQ(bench.ends, 1);
    EXPECT_FALSE(viewer.state.isPreviewing());
    EXPECT_FALSE(viewer.state.preview().boundary);
    QTest::qWait(300);
    EXPECT_EQ(bench.ends, 1);
    EXPECT_EQ(viewer.state.current()->shot.id, bench.shots[2].id);
}

} // namespace
} // namespace tarnix
