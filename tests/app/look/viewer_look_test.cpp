#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include "../viewer/viewer_fixture.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window_controller.h"
#include "app/search/results_grid_controller.h"
#include "app/viewer/media_backdrop.h"
#include "app/viewer/player_view.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/title_strip.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_controls.h"
#include "look_windows.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

// The cull area of a main window over the luma studio, 1440 by 860.
struct ViewerArea : testing::LumaStudio {
    testing::LookMainWindow shown{*service.link};
    MainViewController& main = shown.main;
    ViewerController& viewer = *testing::probe(main).viewer();

    ViewerArea() {
        shown.showWorkArea(QPoint(20, 20), QSize(1440, 860));
        // The shots shown are the tests': the window's first search,
        // answering late on a loaded machine, would select its own first
        // result.
        testing::probe(main).grid()->onSelect = {};
    }
};

TEST(Look, TheViewerWithAResultItsMarksAndItsControls) {
    ViewerArea area;
    ViewerController& viewer = area.viewer;
    ShotResult result = area.result(1, 1.48, std::nullopt, {"wide shot"});
    result.moments = {1.2, 1.48, 2.6};
    ASSERT_TRUE(testing::showAndSettle(viewer, result));
    viewer.transport.stepFrames(-2);
    ASSERT_TRUE(testing::settlesOn(viewer, 35));
    viewer.marks.markIn();
    viewer.transport.stepFrames(20);
    ASSERT_TRUE(testing::settlesOn(viewer, 55));
    viewer.marks.markOut();
    viewer.transport.stepFrames(-7);
    ASSERT_TRUE(testing::settlesOn(viewer, 48));
    viewer.views.rangeBar->setNotes({1.7, 2.8});
    viewer.marks.flipLooping();
    area.main.setFocus(MainViewController::Focus::viewer);

    // The readout follows the player's reports of where it stands, which
    // may come a turn after the frame has settled.
    EXPECT_TRUE(testing::processEventsUntil([&] {
        return viewer.views.readout->text() == "00:00:01:23  [00:00:01:10–00:00:02:06]";
    })) << viewer.views.readout->text().toStdString();
    const QImage screen = saveScreen("viewer-result");
    EXPECT_GT(colours(screen, onScreen(*viewer.views.rangeBar)), 4U);
    EXPECT_GT(colours(screen, onScreen(*viewer.views.loopToggle)), 2U);
    EXPECT_GT(colours(screen, onScreen(*viewer.views.volumeControl)), 2U);
    EXPECT_GT(colours(screen, onScreen(*viewer.views.strip)), 2U);
    // The picture is the clip's grey of frame 48, not black.
    const QRect picture = onScreen(*viewer.views.playerView);
    const QRgb centre = screen.pixel(picture.center());
    EXPECT_NEAR(qRed(centre), (20 + 2 * 48 - 16) * 255 / 219, 6);
}

TEST(Look, AnOfflineClipShowsItsProxyFrame) {
    ViewerArea area;
    ViewerController& viewer = area.viewer;
    area.makeProxies();
    ASSERT_TRUE(testing::showAndSettle(viewer, area.result(1, 1.48)));
    viewer.volumeWillUnmount(area.card);
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return viewer.views.backdrop->isVisible() && !viewer.views.backdrop->image->pixmap().isNull(); }));
    const QImage screen = saveScreen("viewer-offline-proxy");
    // The proxy frame at 1.48 s is the third, red 80.
    const QRgb centre = screen.pixel(onScreen(*viewer.views.backdrop).center());
    EXPECT_NEAR(qRed(centre), 80, 12);
    EXPECT_LT(qGreen(centre), 16);
}

} // namespace
} // namespace tarnix
