/*
 * Shows search results in a viewer and reads back its title strip, readout, range bar, player and
 * marks. Each test builds its own bench and hands over results, either straight to showResult or
 * through bench.show. Player moves are waited for before the next step, because stepping and
 * marking start from where the player stands. What a call does depends on what was shown before
 * it: the same shot, another shot or nothing.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "app/viewer/media_backdrop.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/title_strip.h"
#include "app/viewer/viewer_controls.h"
#include "viewer_fixture.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;
using testing::ViewerBench;

TEST(ShowingAResult, TheHitOfAShotIsShownWithItsTitleReadoutAndHint) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    ASSERT_TRUE(viewer.views.placeholder->isVisible());
    EXPECT_TRUE(viewer.views.rangeBar->isHidden());

    const ShotResult hit = bench.result(1, 1.48, TimeRange{1.2, 1.8});
    ASSERT_TRUE(bench.show(hit));
    EXPECT_FALSE(viewer.views.placeholder->isVisible());
    EXPECT_TRUE(viewer.views.rangeBar->isVisible());
    EXPECT_TRUE(viewer.views.volumeControl->isVisible());
    // The strip describes the shot, not the hit: it starts at 1 s and lasts 3 − 1 = 2.0 s. The
    // readout below follows the player instead.
    EXPECT_EQ(viewer.views.strip->text(), "A001_C002 · 0:01 · 2.0 s · FX6 · wide shot");
    ASSERT_TRUE(processEventsUntil([&] { return viewer.views.readout->text() == "00:00:01:12"; }))
        << viewer.views.readout->text().toStdString();
    // The clip has 25 frames a second, so 1.48 s is frame 37, read as one second and 12 frames.
    EXPECT_EQ(bench.frame(), 37);
    // No marks: the hit's range shows dashed in their place.
    EXPECT_EQ(viewer.views.rangeBar->hint, (TimeRange{1.2, 1.8}));
    EXPECT_FALSE(viewer.views.rangeBar->inPoint);
    EXPECT_FALSE(viewer.views.rangeBar->outPoint);
    EXPECT_EQ(viewer.views.rangeBar->hit(), 1.48);
    EXPECT_EQ(viewer.views.rangeBar->shot, (TimeRange{1, 3}));

    // The same shot again changes nothing, not even where the player is.
    viewer.transport.stepFrames(3);
    // Three frames on from 37 is frame 40, at 40 × 0.04 = 1.6 s. The player has to stand away from
    // the hit, or a needless seek back to it would go unnoticed.
    ASSERT_TRUE(bench.settlesOn(40));
    viewer.showResult(hit);
    // A seek started by mistake would land later, so events run for a while before the position is
    // compared again.
    QTest::qWait(300);
    EXPECT_EQ(bench.frame(), 40);
    EXPECT_NEAR(viewer.player->currentTime(), 1.6, 1e-3);
    EXPECT_EQ(viewer.views.strip->text(), "A001_C002 · 0:01 · 2.0 s · FX6 · wide shot");
    EXPECT_EQ(viewer.state.staged().source, bench.file);
}

TEST(ShowingAResult, TheSameShotFoundAtAnotherMomentIsShownThere) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    // Unfiltered, the shot stands at its keyframe; marks are set on it.
    ASSERT_TRUE(bench.show(bench.result(1, 2)));
    viewer.marks.markIn();
    const std::optional<std::filesystem::path> staged = viewer.state.staged().source;

    // A search finds it at 1.24 s: the viewer goes there, hit and hint with it.
    viewer.showResult(bench.result(1, 1.24, TimeRange{1.2, 1.6}));
    // 1.24 s is frame 31, read as one second and 6 frames. The open bracket in the readout is the
    // in point at 2 s, with no out yet.
    ASSERT_TRUE(bench.settlesOn(31)) << bench.frame();
    ASSERT_TRUE(processEventsUntil([&] { return viewer.views.readout->text() == "00:00:01:06  [00:00:02:00–]"; }))
        << viewer.views.readout->text().toStdString();
    EXPECT_EQ(viewer.views.rangeBar->hit(), 1.24);
    EXPECT_EQ(viewer.state.hintPoints(), (TimeRange{1.2, 1.6}));
    EXPECT_EQ(viewer.state.inPoint(), 2);
    // The shot's media stays staged: only the player, hit and hint move.
    EXPECT_EQ(viewer.state.staged().source, staged);
}

TEST(ShowingAResult, TheTitleLeavesOutWhatIsMissing) {
    ViewerBench bench;
    struct Case {
        std::optional<std::string> camera;
        std::vector<std::string> why;
        TimeRange shot;
        MediaKind kind;
        const char* title;
    };
    // Blank text counts as missing for camera and reason alike. A shot that ends before it starts,
    // 3 to 2 s, reads as 0.0 s rather than a negative length. A photo gives its pixel size in
    // place of start and length.
    const Case cases[] = {
        {std::string("FX6"), {"wide shot"}, {61, 63.3}, MediaKind::video, "A001_C002 · 1:01 · 2.3 s · FX6 · wide shot"},
        {std::nullopt, {"  "}, {1, 3}, MediaKind::video, "A001_C002 · 0:01 · 2.0 s"},
        {std::string(" "), {}, {3, 2}, MediaKind::audio, "A001_C002 · 0:03 · 0.0 s"},
        {std::nullopt, {"faces"}, {0, 0}, MediaKind::photo, "A001_C002 · 4032×3024 · faces"},
    };
    for (const Case& row : cases) {
        Clip clip = bench.clip;
        clip.cameraModel = row.camera;
        clip.kind = row.kind;
        clip.width = 4032;
        clip.height = 3024;
        Shot shot = bench.shots[1];
        shot.range = row.shot;
        bench.viewer->showResult(ShotResult(shot, clip, 1, std::nullopt, std::nullopt, row.why, {}, false, {}));
        EXPECT_EQ(bench.viewer->views.strip->text().toStdString(), row.title);
        // All rows reuse the id of one shot, and showing the same shot again leaves the strip
        // alone. Emptying the viewer makes the next row count as newly shown.
        bench.viewer->showResult(std::nullopt);
    }
}

TEST(ShowingAResult, MarksStayWithTheirShotAndNoResultEmptiesTheViewer) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    ASSERT_TRUE(bench.show(bench.result(1, 1.5)));
    viewer.transport.stepFrames(5);
    // 1.5 s falls within frame 37, and five steps lead to frame 42, so the in point is 42 × 0.04 =
    // 1.68 s.
    ASSERT_TRUE(bench.settlesOn(42));
    viewer.marks.markIn();
    ASSERT_NEAR(viewer.state.inPoint().value_or(-1), 1.68, 1e-9);

    ASSERT_TRUE(bench.show(bench.result(2, 3.2)));
    // Marks belong to a shot: the second shot comes without the first one's in point, which is
    // parked until that shot returns.
    EXPECT_FALSE(viewer.state.inPoint());
    ASSERT_TRUE(bench.show(bench.result(1, 1.5)));
    EXPECT_NEAR(viewer.state.inPoint().value_or(-1), 1.68, 1e-9) << "the marks came back with their shot";
    // A range given replaces them, and is where the player goes.
    ASSERT_TRUE(bench.show(bench.result(1, 1.5), TimeRange{2, 2.5}));
    EXPECT_EQ(viewer.state.inPoint(), 2);
    EXPECT_EQ(viewer.state.outPoint(), 2.5);

    viewer.showResult(std::nullopt);
    EXPECT_TRUE(viewer.views.placeholder->isVisible());
    EXPECT_TRUE(viewer.views.rangeBar->isHidden());
    EXPECT_TRUE(viewer.views.loopToggle->isHidden());
    EXPECT_TRUE(viewer.views.volumeControl->isHidden());
    EXPECT_EQ(viewer.views.strip->text(), "");
    EXPECT_EQ(viewer.views.readout->text(), "");
    EXPECT_EQ(viewer.views.rangeBar->duration, 0);
    EXPECT_FALSE(viewer.player->item());
}

} // namespace
} // namespace tarnix
