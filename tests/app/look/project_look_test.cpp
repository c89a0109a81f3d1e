/*
 * Opens a main window over a small project and tries two things in it: asking to delete the
 * project and answering Return, and filling the window with the drawer and restoring it. DayWindow
 * does the shared work: it writes the project on the studio's thread, shows the window and waits
 * until the first loading has settled, so that pictures and sizes hold still. The tests then reach
 * the inner controllers through the probe. The sheet test swaps in its own alert function that
 * still runs the real modal sheet.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/drawer/drawer_controller.h"
#include "app/kit/status_line.h"
#include "app/kit/user_defaults.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window/project_commands.h"
#include "app/search/scope_controller.h"
#include "app/search/search_flow.h"
#include "app/studio_on_thread.h"
#include "look_windows.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "support/scoped_variable.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::processEventsUntil;
using testing::saveScreen;

// Finds the commands by type among the work area's responders. It throws when there are none, so a
// caller never has to test for null; the object still belongs to the work area.
ProjectCommands& commandsOf(MainViewController& main) {
    for (Responder* flow : testing::probe(main).responders())
        if (auto* found = dynamic_cast<ProjectCommands*>(flow)) return *found;
    throw std::logic_error("the work area has no project commands");
}

// A main window over "Day 1", whose stack "Selects" holds six selects of
// four clips.
struct DayWindow {
    // The members are built before this body runs, so the window's controllers already exist,
    // unshown, while the project is being written.
    DayWindow() {
        // Settings left by an earlier run would otherwise choose the project and the drawer's
        // height.
        userDefaults()->remove("currentProject");
        userDefaults()->remove("drawerHeight");
        service.thread.run([&] {
            StudioStore& store = *service.store;
            const ProjectID day = createProject(store, "Day 1", {}, true).id;
            const StackID selects = insertStack(store, day, "Selects", std::nullopt).id;
            // The remainder gives A000 to A003 and then A000 and A001 again, so the last two
            // selects come from the clips of the first two.
            for (int index = 0; index < 6; ++index) {
                const ClipID clip =
                    addClip(store, day, (service.dir / ("A00" + std::to_string(index % 4) + ".mov")).string(),
                            std::nullopt, MediaKind::video, std::nullopt)
                        ->id;
                const ShotID shot =
                    replaceShots(store, clip, {{{0, 4}, 1, std::vector<float>(StudioStore::vectorValues, 0.5f)}})
                        .front()
                        .id;
                // The ends run from 1.5 to 3.5 in steps of 0.4, giving six different lengths from
                // 1 to 3, all inside the shot's 0 to 4.
                insertRange(store, selects, shot, {0.5, 1.5 + index * 0.4}, std::nullopt, std::nullopt, std::nullopt);
            }
        });
        shown.showWorkArea(QPoint(20, 20), QSize(1440, 860));
        EXPECT_TRUE(processEventsUntil([&] {
            return testing::probe(main).projects().current && !testing::probe(main).drawer()->state.items().empty();
        }));
        // The first load's reloads and search are over: each would lay the
        // drawer and the status line out anew.
        processEventsUntil([&] {
            // Settled means no reload or background work is counted in the drawer, no search is
            // waiting, and the query shown is the last one asked.
            const SearchFlow& search = *testing::probe(main).search();
            return testing::probe(main).drawer()->running.reloads == 0 &&
                   testing::probe(main).drawer()->running.background == 0 && !search.waiting() &&
                   search.shownQuery() == search.lastQuery();
        });
        service.drain();
    }

    // The order matters: the window is built from the service's link and `main` refers into the
    // window. Destruction runs backwards, so the window goes before the studio it uses.
    testing::StudioOnThread service;
    testing::LookMainWindow shown{*service.link};
    MainViewController& main = shown.main;
};

TEST(Look, TheDeleteSheetOverTheWindowCancelsOnReturn) {
    DayWindow window;
    ProjectCommands& commands = commandsOf(window.main);
    // Neither the sheet nor the test gives this value as an answer, so it survives only if the
    // alert was never asked, and the check for 1 then fails.
    int answered = -2;
    QImage screen;
    QRect sheet;
    // The real sheet, pictured and answered with Return while it is up.
    commands.alert = [&](const Alert& question) {
        // Set before the sheet opens, because runModalAlert() returns only once it is answered;
        // the timer fires inside the sheet's own event loop.
        QTimer::singleShot(400, [&] {
            QWidget* up = QApplication::activeModalWidget();
            ASSERT_NE(up, nullptr);
            // The rectangle is kept now, since the sheet is gone by the time the colours are
            // counted.
            sheet = onScreen(*up);
            screen = saveScreen("project-delete-sheet");
            QTest::keyClick(up, Qt::Key_Return);
        });
        answered = runModalAlert(question);
        return answered;
    };
    const ProjectID day = testing::probe(window.main).projects().current->id;
    std::unique_ptr<QMenu> menu = testing::probe(window.main).scope()->projectMenu(day);
    // The item is found by its exact text, ellipsis character included. If the wording changes
    // nothing is triggered, and the check on `answered` fails.
    for (QAction* item : menu->actions())
        if (item->text() == "Delete Project…") item->trigger();
    EXPECT_EQ(answered, 1) << "Return answers Cancel";
    EXPECT_GT(colours(screen, sheet), 2U);
    // A delete sent by mistake would have run out with the rest.
    window.service.drain();
    EXPECT_EQ(window.service.thread.run([&] { return projects(*window.service.store).size(); }), 1U);
    EXPECT_EQ(testing::probe(window.main).projects().current->id, day);
}

TEST(Look, TheDrawerFillingTheWindowAndBack) {
    DayWindow window;
    MainViewController& main = window.main;
    // toggle() is not told which panel to fill, so the pointer is first put over the drawer's
    // centre; the assertion after it confirms that the drawer was taken.
    QCursor::setPos(testing::probe(main).drawerView()->mapToGlobal(testing::probe(main).drawerView()->rect().center()));
    testing::probe(main).maximize().toggle();
    ASSERT_EQ(testing::probe(main).maximize().panel, MainViewController::Panel::drawer);
    const QImage filled = saveScreen("project-drawer-filled");
    // The filled height follows the window's frame: a frame 1000 high would give a drawer of 850.
    EXPECT_EQ(testing::probe(main).drawer()->height(), window.shown.window().frameGeometry().height() - 150);
    EXPECT_GT(colours(filled, onScreen(*testing::probe(main).drawer())), 2U);
    EXPECT_TRUE(testing::probe(main).drawer()->views.trailingLabel->status().startsWith("press "));

    // The second toggle has to undo both effects: the drawer is no longer expanded and the "press"
    // hint has left its label.
    testing::probe(main).maximize().toggle();
    saveScreen("project-drawer-restored");
    EXPECT_FALSE(testing::probe(main).drawer()->state.isExpanded());
    EXPECT_EQ(testing::probe(main).drawer()->views.trailingLabel->status(), "");
}

} // namespace
} // namespace tarnix
