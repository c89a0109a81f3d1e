/*
 * Checks what the viewer does when the drive holding a clip is about to go, is gone, or comes
 * back. An announced unmount makes it let go of the file and carry on from the audio proxy with
 * still proxy pictures on the backdrop; a later mount brings the clip's own file back. The list of
 * ejecting volumes is kept alongside, and the path test that decides whether a file is on a volume
 * is checked by itself.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "app/viewer/media_backdrop.h"
#include "core/studio/studio.h"
#include "viewer_fixture.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;
using testing::ViewerBench;

// The red of the backdrop's picture at its centre.
int backdropRed(const MediaBackdrop& backdrop) {
    const QPixmap shown = backdrop.image->pixmap();
    // With no picture on show the answer is -1, which is outside the range accepted for even the
    // darkest proxy frame, 8 to 32.
    if (shown.isNull() || !backdrop.isVisible()) return -1;
    const QImage image = shown.toImage();
    return qRed(image.pixel(image.width() / 2, image.height() / 2));
}

TEST(Volumes, AFileLiesOnAVolumeOnlyBelowItsFolder) {
    struct Case {
        const char* file;
        const char* volume;
        bool on;
    };
    // The match is by whole path components, so Card does not hold a file in Card1, and a trailing
    // slash makes no difference. The folder itself counts as on the volume, the root holds
    // nothing, and ".." is resolved before comparing.
    const Case cases[] = {
        {"/media/ed/Card/A001.mov", "/media/ed/Card", true},
        {"/media/ed/Card1/A001.mov", "/media/ed/Card", false},
        {"/media/ed/Card/A001.mov", "/media/ed/Card/", true},
        {"/media/ed/Card", "/media/ed/Card", true},
        {"/home/ed/A001.mov", "/", false},
        {"/media/ed/Card/../Other/A.mov", "/media/ed/Card", false},
    };
    for (const Case& row : cases) EXPECT_EQ(isOnVolume(row.file, row.volume), row.on) << row.file << " " << row.volume;
}

TEST(Volumes, AnnouncingThePlayingClipsVolumeRestagesItFromItsProxies) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    bench.makeProxies();
    ASSERT_TRUE(bench.show(bench.result(1, 1.6)));
    viewer.player->play();
    ASSERT_TRUE(processEventsUntil([&] { return viewer.player->currentTime() > 2.0; }));

    // A drive that holds none of the clip's files changes nothing.
    viewer.volumeWillUnmount(bench.service.dir / "Card1");
    EXPECT_EQ(viewer.state.staged().source, bench.file);
    // The volume is listed as ejecting even though the clip shown is not on it.
    EXPECT_EQ(viewer.state.ejecting().size(), 1U);

    const double time = viewer.player->currentTime();
    viewer.volumeWillUnmount(bench.card);
    // Checked before any events run: the source must be released within the call itself, since the
    // unmount follows the announcement.
    EXPECT_FALSE(viewer.state.staged().source) << "the file is let go at once";
    EXPECT_FALSE(viewer.scoped);
    const std::filesystem::path audio = bench.service.studio->proxy.audioProxy(bench.clip.id);
    // Waits for a nonzero rate as well as the new item, because a clip that was playing must go on
    // playing.
    ASSERT_TRUE(processEventsUntil([&] { return viewer.player->item() == audio && viewer.player->rate() != 0; }));
    EXPECT_EQ(viewer.state.staged().offline, bench.clip);
    EXPECT_NEAR(viewer.player->currentTime(), time, 0.3) << "it goes on from where it was";
    // Proxy frames every half second, in step with the playhead.
    ASSERT_TRUE(processEventsUntil([&] {
        const std::int64_t index = *bench.service.studio->proxy.frameIndex(viewer.player->currentTime());
        // Proxy frame n has a red of 20 + 30n, so at 2.2 s, index 4, it is 140. The tolerance of
        // 12 is under half the step of 30, so a neighbouring frame cannot pass.
        return std::abs(backdropRed(*viewer.views.backdrop) - (20 + 30 * static_cast<int>(index))) <= 12;
    })) << backdropRed(*viewer.views.backdrop);

    // The same volume again is listed once and finds nothing to let go.
    viewer.volumeWillUnmount(bench.card);
    // The two entries are Card1 and the clip's own card; after the card's unmount only Card1 is
    // left.
    EXPECT_EQ(viewer.state.ejecting().size(), 2U);
    viewer.volumeDidUnmount(bench.card);
    EXPECT_EQ(viewer.state.ejecting().size(), 1U);

    // The drive is back: the clip plays from its own file again.
    viewer.volumesMounted();
    EXPECT_TRUE(viewer.state.ejecting().empty()) << "a folder that is no mount point is gone";
    ASSERT_TRUE(processEventsUntil([&] { return viewer.player->item() == bench.file && viewer.player->rate() != 0; }));
    EXPECT_FALSE(viewer.state.staged().offline);
    EXPECT_TRUE(viewer.views.backdrop->isHidden());
}

TEST(Volumes, AnOfflineClipWithoutProxiesShowsTheOfflineNote) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    std::filesystem::remove(bench.file);
    viewer.showResult(bench.result(1, 1.5));
    ASSERT_TRUE(processEventsUntil(
        [&] { return viewer.views.backdrop->isVisible() && viewer.views.backdrop->missing->isVisible(); }));
    EXPECT_EQ(viewer.views.backdrop->accessibleName(), "A001_C002, offline, no preview");
    EXPECT_FALSE(viewer.player->item());
    // The clip is still staged as offline although the player has no item.
    EXPECT_EQ(viewer.state.staged().offline, bench.clip);
}

} // namespace
} // namespace tarnix
