/*
 * Drives the export path and lane drops of a shown work area through real widgets, then checks
 * both the widget state and the pixels drawn. The shared fixture fills the store on the service
 * thread, shows the window and waits for the drawer's reloads to end, so a test starts from
 * settled state. From there one test reads the save dialog, one answers the file panel through its
 * hook and reads the resulting banner, and one sends drag events to the lane view and reads the
 * store back. Work in the window finishes later than the call that starts it, so steps wait on a
 * condition before they check.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/stack_blocks_view.h"
#include "app/kit/file_panel.h"
#include "app/kit/user_defaults.h"
#include "app/main_window/export_banner.h"
#include "app/pieces/nle_drag.h"
#include "search_look.h"
#include "store/clips.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::processEventsUntil;
using testing::saveScreen;

// A work area whose open drawer shows one stack of four selects, with a
// second stack in its list.
struct ExportWindow : testing::SearchWindow {
    StackID interviews;
    std::vector<ShotID> shots;

    ExportWindow() {
        shots = testing::addFootage(*this, {{"Harbour_A.mov", 40, 110, 190},
                                            {"Dunes_B.mov", 200, 140, 70},
                                            {"Forest_C.mov", 50, 150, 80},
                                            {"Pier_D.mov", 170, 80, 150}});
        // The stacks and selects are written before the window is shown, so the drawer can find
        // them when it loads. Store access goes through the service's thread, here and in the
        // tests.
        service.thread.run([&] {
            StudioStore& store = *service.store;
            interviews = insertStack(store, project, "Interviews", std::nullopt).id;
            insertStack(store, project, "B-roll", std::nullopt);
            // The selects follow the order of the shots and start at 0, ending at 1, 1.5, 2 and
            // 2.5, so no two have the same length.
            for (std::size_t index = 0; index < 4; ++index)
                insertRange(store, interviews, shots[index], {0, 1.0 + double(index) * 0.5}, std::nullopt, std::nullopt,
                            std::nullopt);
        });
        testing::showForLooks(*this);
        loadProjects();
        DrawerController& drawer = *testing::probe(main).drawer();
        // A reload count of zero also holds before any reload has begun, so the wait asks for both
        // stacks to have arrived as well.
        EXPECT_TRUE(
            processEventsUntil([&] { return drawer.running.reloads == 0 && drawer.state.stacks().size() == 2; }));
        drawer.applyExpanded(true);
        // Opening the drawer can start further work. Waiting for reloads and background work to
        // reach zero keeps the tests from clicking or measuring while blocks still change.
        processEventsUntil([&] { return drawer.running.reloads == 0 && drawer.running.background == 0; });
    }
    // Reads the first stack's selects from the store itself, not from the drawer, so a test can
    // tell what was saved from what is only displayed.
    std::vector<Range> selects() {
        return service.thread.run([&] { return ranges(*service.store, interviews); });
    }
};

// Searches the application's top-level widgets and returns the first visible file dialog, or null
// when none is up. Callers poll it both to catch the dialog opening and to see it gone.
QFileDialog* openDialog() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog != nullptr && dialog->isVisible()) return dialog;
    return nullptr;
}

TEST(Look, TheExportSheetWithItsChoices) {
    // The panel opens in the person's videos folder, never in the folder
    // the program was started from.
    const testing::TempDir home;
    const std::filesystem::path videos = home.path() / "Videos";
    std::filesystem::create_directory(videos);
    // One file for each of the two name filters checked below, "*.fcpxml" and "*.xml".
    for (const char* earlier : {"Earlier cut.fcpxml", "Earlier cut.xml"}) std::ofstream(videos / earlier) << "";
    // Must be set before the dialog opens, since the expected folder is Videos under this home.
    // Being declared ahead of the window, it also stays in force until the window is destroyed.
    const testing::ScopedVariable homeVariable("HOME", home.path().string());
    ExportWindow window;
    DrawerController& drawer = *testing::probe(window.main).drawer();
    QTest::mouseClick(drawer.views.exportButton, Qt::LeftButton);
    QFileDialog* dialog = nullptr;
    // The condition stores the dialog as it tests for it. The rest of the test dereferences the
    // pointer, so a dialog that never opens ends the test here.
    ASSERT_TRUE(processEventsUntil([&] { return (dialog = openDialog()) != nullptr; }));
    dialog->resize(1000, 560);
    EXPECT_TRUE(processEventsUntil([&] { return dialog->size() == QSize(1000, 560); }));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->directory().absolutePath(), QString::fromStdString(videos.string()));
    EXPECT_EQ(dialog->selectedNameFilter(), "Final Cut Pro XML (*.fcpxml)");

    std::vector<QString> labels;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible()) labels.push_back(label->text());
    for (const char* title : {"Format", "Include", "Handles"})
        EXPECT_NE(std::ranges::find(labels, QString(title)), labels.end()) << title;
    std::vector<QString> boxes;
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        if (box->isVisible()) boxes.push_back(box->text());
    // The whole list is compared, so an additional visible checkbox or a changed order fails as
    // surely as a missing one.
    EXPECT_EQ(boxes, (std::vector<QString>{"Multicam", "Other takes"}));
    // Qt's file dialog has combo boxes of its own, so the format choice is told apart by an entry
    // that only it should offer.
    QComboBox* format = nullptr;
    for (QComboBox* combo : dialog->findChildren<QComboBox*>())
        if (combo->findText("DaVinci Resolve") >= 0) format = combo;
    ASSERT_NE(format, nullptr);
    // This is the object name Qt's own widget dialog gives its name field. A native system dialog
    // would have no such child, and the test would stop at the next line.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Interviews.fcpxml");
    // The open dialog takes the name along with the format chosen.
    format->setFocus();
    // The two steps count from the entry the sheet opens on. A new entry in between, or another
    // starting format, would end on a different name and extension.
    QTest::keyClick(format, Qt::Key_Down);
    QTest::keyClick(format, Qt::Key_Down);
    EXPECT_EQ(format->currentText(), "DaVinci Resolve");
    EXPECT_EQ(name->text(), "Interviews.xml");
    EXPECT_EQ(dialog->selectedNameFilter(), "XML (*.xml)");

    const QImage screen = saveScreen("export-sheet");
    // Counting distinct colours is a rough test that something was drawn: an area left as one flat
    // fill would give 1.
    EXPECT_GT(colours(screen, onScreen(*format->parentWidget())), 3U);
    // The dialog has to be gone before the test ends, because openDialog() looks through the whole
    // application and would find a leftover one.
    dialog->reject();
    EXPECT_TRUE(processEventsUntil([&] { return openDialog() == nullptr; }));
}

// An export of a stack holding a take whose file was replaced under its
// selects: the notice under the drawer says so beneath its title, whole.
TEST(Look, AnExportHoldingAChangedClipSaysSoInItsNotice) {
    const testing::TempDir out;
    ExportWindow window;
    window.service.thread.run([&] {
        StudioStore& store = *window.service.store;
        // The second shot belongs to Dunes_B.mov, which is why the notice is expected to name that
        // file.
        markFileChanged(store, shot(store, window.shots[1])->clipID);
    });
    FilePanel::Chosen chosen;
    // The hook receives the callback that takes the chosen paths. Keeping it lets the test answer
    // later, as if a person had picked a file.
    FilePanel::hook = [&](const FilePanel&, const FilePanel::Chosen& answer) { chosen = answer; };
    QTest::mouseClick(testing::probe(window.main).drawer()->views.exportButton, Qt::LeftButton);
    const bool asked = processEventsUntil([&] { return bool(chosen); });
    // The hook is static and refers to a local variable, so it is cleared before the assertion
    // below can leave the test.
    FilePanel::hook = nullptr;
    ASSERT_TRUE(asked);
    chosen(QStringList{QString::fromStdString((out.path() / "Interviews.fcpxml").string())});
    ExportBanner& banner = *testing::probe(window.main).exportBanner();
    ASSERT_TRUE(processEventsUntil([&] { return banner.isVisible() && banner.note->isVisible(); }));
    // The label may get its final height only after a later layout pass. The result is not checked
    // here because the height comparison further down reports a failure.
    processEventsUntil([&] { return banner.note->height() >= banner.note->heightForWidth(banner.note->width()); });
    EXPECT_EQ(banner.title->text(), "Exported Interviews.fcpxml");
    EXPECT_EQ(banner.note->text(),
              "Dunes_B.mov changed since it was indexed: its shots were read from the file it replaced.");
    // heightForWidth gives the height the wrapped text needs at the current width; anything less
    // would cut off its last line.
    EXPECT_GE(banner.note->height(), banner.note->heightForWidth(banner.note->width()));
    EXPECT_TRUE(window.main.rect().contains(banner.geometry()));
    const QImage screen = saveScreen("export-banner-changed-clip");
    EXPECT_GT(colours(screen, onScreen(*banner.note)), 2U);
    // User defaults outlive the window, so the export choices are cleared to keep them from
    // setting the starting state of a later test.
    for (const char* key :
         {"exportFormat", "exportAllStacks", "exportHandles", "exportMulticam", "exportAlternates", "exportFolder"})
        userDefaults()->remove(key);
}

// A drop only has a source in this process while a real drag runs, which
// needs a display: shots dragged from this application land on a lane, and
// what is not a whole shot is refused.
TEST(Look, AShotDroppedOnALaneLandsAtItsSlot) {
    ExportWindow window;
    DrawerController& drawer = *testing::probe(window.main).drawer();
    StackBlocksView& blocks = *drawer.views.blocks;
    // The lane and block counts are confirmed first, since the drop point is computed from the
    // second block's frame.
    ASSERT_EQ(blocks.lanes.size(), 1u);
    ASSERT_EQ(blocks.lanes.front().durations.size(), 4u);
    const std::vector<QRectF> frames = blocks.blockFrames(0);
    // Two pixels inside the second block's left edge and at its middle height, a point that should
    // resolve to lane 0, slot 1.
    const QPointF slotOne(frames[1].left() + 2, frames[1].center().y());

    // Runs one drag carrying the given JSON and returns whether the drop was accepted. With look
    // set, it also checks and pictures the drop marker between entering and dropping.
    const auto dragOver = [&](const QByteArray& json, bool look) {
        QWidget source;
        auto* drag = new QDrag(&source);
        auto* data = new QMimeData;
        data->setData(NLEDrag::shotType, json);
        // The drag takes ownership of the data, which therefore stays valid for the events sent
        // while the drag runs.
        drag->setMimeData(data);
        bool accepted = false;
        // exec() does not return until the drag ends, so the events are sent from a timer started
        // beforehand. The timer's last step cancels the drag, which lets exec() return with the
        // result already set.
        QTimer::singleShot(50, [&] {
            QDragEnterEvent enter(slotOne.toPoint(), Qt::CopyAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(&blocks, &enter);
            if (look) {
                EXPECT_EQ(blocks.dropTarget, (StackBlocksView::Position{0, 1}));
                blocks.repaint();
                const QImage screen = saveScreen("drop-on-lane");
                EXPECT_GT(colours(screen, onScreen(blocks)), 8U);
            }
            QDropEvent drop(slotOne, Qt::CopyAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(&blocks, &drop);
            accepted = drop.isAccepted();
            QDrag::cancel();
        });
        drag->exec(Qt::CopyAction);
        return accepted;
    };

    // In turn: no end point, a shot number given as text, an array in place of an object, and text
    // that is not JSON.
    for (const char* malformed : {R"({"shot":1,"in":0})", R"({"shot":"1","in":0,"out":2})", "[1,0,2]", "{shot"})
        EXPECT_FALSE(dragOver(malformed, false)) << malformed;
    // A select added by mistake would have run out with the rest.
    window.service.drain();
    EXPECT_EQ(window.selects().size(), 4u);
    EXPECT_FALSE(blocks.dropTarget);

    const ShotID dropped = window.shots[3];
    const QByteArray json = QString(R"({"shot":%1,"in":0.5,"out":2})").arg(dropped.raw).toUtf8();
    EXPECT_TRUE(dragOver(json, true));
    // The new select must be second in the store, and the drawer must have reloaded and selected
    // it. Checking the store alone could pass before the drawer has caught up.
    ASSERT_TRUE(processEventsUntil([&] {
        const std::vector<Range> now = window.selects();
        return now.size() == 5 && now[1].shotID == dropped && drawer.running.reloads == 0 &&
               drawer.state.selectedIndex() == 1;
    }));
    // The stored range is the one carried by the drag, 0.5 to 2, not the shot's full length.
    EXPECT_EQ(window.selects()[1].range, (TimeRange{0.5, 2}));
    EXPECT_EQ(drawer.state.selectedIndices(), std::vector<int>{1});
}

} // namespace
} // namespace tarnix
