/*
 * Drives a real main window on screen and checks it through screenshots: each test brings the cull
 * area into a state, saves the screen with saveScreen and counts colours in chosen rectangles.
 * CullArea supplies the studio and the window, and the probe reaches the widgets inside. Drags are
 * acted out with events sent straight to the main view, and the last test runs them inside a live
 * QDrag because they need a source.
 */
#include <gtest/gtest.h>

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "app/kit/hairline_split_view.h"
#include "app/library/import_line.h"
#include "app/main_window/export_banner.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window_controller.h"
#include "app/studio_on_thread.h"
#include "look_windows.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

// The cull area of a main window whose work area is 1440 by 860.
struct CullArea {
    // The order of these members matters: the window is built from the service's link and main
    // refers into the window, so the window is also gone before the service is.
    testing::StudioOnThread service;
    testing::LookMainWindow shown{*service.link};
    MainViewController& main = shown.main;

    CullArea() { shown.showWorkArea(QPoint(20, 20), QSize(1440, 860)); }
};

TEST(Look, TheCullAreaWithItsChildrenInPlace) {
    CullArea area;
    MainViewController& main = area.main;
    ASSERT_EQ(main.size(), QSize(1440, 860));
    testing::probe(main).importLine()->show("Added 2 clips from A001", {{"Show", [] {}}, {"Index Now", [] {}}}, 600);
    testing::probe(main).exportBanner()->showExport(
        "Exported “Selects” to Selects.fcpxml", QString("Open in Editor"), [] {}, [] {});
    // The browse box keeps 54 % of the split once the banners are laid out.
    const auto offShare = [&] {
        // A split 1000 wide asks for a box of 540, and the checks below let 539 to 541 pass.
        return std::abs(testing::probe(main).browseBox()->width() -
                        std::lround(testing::probe(main).split()->width() * 0.54));
    };
    // The result of the wait is dropped on purpose, since the expectation after it fails with the
    // actual distance.
    testing::processEventsUntil([&] { return offShare() <= 1; });
    EXPECT_LE(offShare(), 1);
    const QImage screen = saveScreen("work-area-cull");
    EXPECT_GT(colours(screen, onScreen(*testing::probe(main).exportBanner())), 2U);
    EXPECT_GT(colours(screen, onScreen(*testing::probe(main).importLine())), 2U);
}

TEST(Look, TheDropRingDuringAFileDrag) {
    CullArea area;
    MainViewController& main = area.main;
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/footage/A001.mov"), QUrl::fromLocalFile("/footage/A002.mov")});
    QDragEnterEvent enter(QPoint(700, 400), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &enter);
    ASSERT_TRUE(main.dropping);
    main.repaint();
    const QImage screen = saveScreen("work-area-drop-ring");
    // The ring is drawn 6 in from the work area's edge.
    const QRect view = onScreen(main);
    // This strip covers 3 to 12 in from the left edge, so it crosses the ring at 6 and must hold
    // its colour beside the ground's.
    EXPECT_GE(colours(screen, QRect(view.left() + 3, view.center().y(), 10, 4)), 2U);
    // From 9 to 18 in, the strip lies inside the ring, where a single colour may remain.
    EXPECT_EQ(colours(screen, QRect(view.left() + 9, view.center().y(), 10, 4)), 1U) << "a ring, not a fill";
    QDragLeaveEvent leave;
    QApplication::sendEvent(&main, &leave);
    EXPECT_FALSE(main.dropping);
}

// Only a real drag has a source, so this one runs where X does.
TEST(Look, ShotsDraggedFromTheApplicationAreRefusedWithoutARing) {
    CullArea area;
    MainViewController& main = area.main;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile("/footage/A001.mov")});
    auto* drag = new QDrag(testing::probe(main).gridView());
    drag->setMimeData(data);
    // The flags start at the values that fail, so a timer that never fires cannot pass the test.
    bool accepted = true;
    bool rang = true;
    bool entered = false;
    // The timer is set before exec, which blocks in an event loop of its own until the drag ends.
    // The Escape at the end of the lambda cancels the drag and lets exec return.
    QTimer::singleShot(100, &main, [&] {
        QDragEnterEvent enter(QPoint(700, 400), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&main, &enter);
        entered = enter.source() != nullptr;
        accepted = enter.isAccepted();
        rang = main.dropping;
        QTest::keyClick(&main, Qt::Key_Escape);
    });
    drag->exec(Qt::CopyAction);
    ASSERT_TRUE(entered) << "the drag never ran";
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(rang);
}

} // namespace
} // namespace tarnix
