/*
 * Pictures several pieces of the main window side by side in one plain window, then checks how the
 * empty state view treats drags. The first test sends it a drag event with no drag running, so the
 * event has no source and counts as coming from outside. The second runs a real drag from a widget
 * of this process and expects both the enter and the drop to be refused. Events go straight to the
 * view with sendEvent, so their effect can be checked as soon as the call returns.
 */
#include <gtest/gtest.h>

#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "app/kit/theme.h"
#include "app/library/elsewhere_row.h"
#include "app/library/import_line.h"
#include "app/main_window/export_banner.h"
#include "app/pieces/empty_state_view.h"
#include "app/viewer/media_backdrop.h"
#include "core/search/elsewhere.h"
#include "look.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

TEST(Look, TheWindowPieces) {
    // Nothing here moves this clock, so no delay measured by it can run out before the picture is
    // taken. It is declared before the window because the banner and the import line are given it
    // and are destroyed with the window.
    ManualClock clock;
    QWidget window;
    applySurface(window, Theme::background(), std::nullopt, 0);
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(16);

    // The pieces are made without a parent; adding them to the grid makes them children of the
    // window, which deletes them.
    auto* firstRun = new EmptyStateView;
    firstRun->setState(EmptyStateView::FirstRun{});
    auto* noMatch = new EmptyStateView;
    noMatch->setState(EmptyStateView::NoMatch{});
    grid->addWidget(firstRun, 0, 0);
    grid->addWidget(noMatch, 0, 1);

    auto* audio = new MediaBackdrop;
    std::vector<float> levels;
    // The heights run from 0.15, at bar 0 where the sine is zero, to just under 0.95, so no bar
    // vanishes.
    for (int bar = 0; bar < 90; ++bar) levels.push_back(float(0.15 + 0.8 * std::abs(std::sin(bar * 0.37))));
    audio->showAudio(levels, "A001_C004");
    audio->waveform->progress = 0.5;
    auto* offline = new MediaBackdrop;
    offline->showOffline("B002");
    grid->addWidget(audio, 1, 0);
    grid->addWidget(offline, 1, 1);

    auto* banner = new ExportBanner(clock);
    banner->showExport("Exported Wedding selects.xml", QString("Open in Resolve"), {}, {});
    auto* importLine = new ImportLine(clock);
    importLine->show("Added 48 clips from Card 2 · 3 skipped", {{"Show", {}}, {"Relink…", {}}, {"Undo", {}}}, 20);
    auto* elsewhere = new ElsewhereRow;
    Elsewhere matches;
    matches.shots = 12;
    // The projects' counts add up to the total above: 8 + 3 + 1 = 12.
    matches.projects = {{ProjectID{1}, "Wedding", 8}, {ProjectID{2}, "Party", 3}, {ProjectID{3}, "Rehearsal", 1}};
    elsewhere->update(matches, QString("Ctrl+Shift+E"));
    grid->addWidget(banner, 2, 0, 1, 2);
    grid->addWidget(importLine, 3, 0, 1, 2);
    grid->addWidget(elsewhere, 4, 0, 1, 2);
    // Spare height is split 3 to 2 between the first two rows; the lines below have no stretch.
    grid->setRowStretch(0, 3);
    grid->setRowStretch(1, 2);

    testing::showWindow(window, QRect(40, 40, 1200, 900));

    // A folder dragged in from the file manager.
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile("/footage/Day 1")});
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &folder, Qt::LeftButton, {});
    QApplication::sendEvent(firstRun, &enter);
    ASSERT_TRUE(firstRun->dropping);

    // Taken before the leave event, so the first empty state is pictured with the drag over it.
    const QImage screen = saveScreen("window-pieces");
    for (QWidget* piece :
         std::initializer_list<QWidget*>{firstRun, noMatch, audio, offline, banner, importLine, elsewhere})
        EXPECT_GT(colours(screen, onScreen(*piece)), 3U);
    // The drag manager keeps the target a drag entered until it leaves.
    QDragLeaveEvent leave;
    QApplication::sendEvent(firstRun, &leave);
}

// A drag only has a source in this process while a real one runs, which
// needs a display: the empty state refuses files dragged from the
// application's own views.
TEST(Look, AnEmptyStateRefusesADragFromThisApplication) {
    EmptyStateView view;
    testing::showWindow(view, QRect(60, 60, 500, 360));
    int drops = 0;
    view.onDrop = [&](const QList<QUrl>&) { ++drops; };
    QWidget source;
    auto* drag = new QDrag(&source);
    // Made on the heap because the drag owns it once it is set. The timer's function may still use
    // the pointer, as it runs while the drag does.
    auto* folders = new QMimeData;
    folders->setUrls({QUrl::fromLocalFile("/footage/Day 1"), QUrl::fromLocalFile("/footage/b.mov")});
    drag->setMimeData(folders);
    bool ran = false;
    // Must be set before exec(), which does not return until the drag ends; the function runs from
    // the drag's own event loop and ends it with cancel().
    QTimer::singleShot(50, [&] {
        ran = true;
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, folders, Qt::LeftButton, {});
        QApplication::sendEvent(&view, &enter);
        // Shows that the drag is really running; without a source the refusals below would prove
        // nothing.
        EXPECT_EQ(enter.source(), &source);
        EXPECT_FALSE(enter.isAccepted());
        EXPECT_FALSE(view.dropping);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, folders, Qt::LeftButton, {});
        QApplication::sendEvent(&view, &drop);
        EXPECT_FALSE(drop.isAccepted());
        QDrag::cancel();
    });
    drag->exec(Qt::CopyAction);
    // Had the timer never fired, no check inside it would have run and the count of drops would be
    // zero anyway.
    EXPECT_TRUE(ran);
    EXPECT_EQ(drops, 0);
}

} // namespace
} // namespace tarnix
