/*
 * Launches the application in-process and checks its windows, menus, dock menu and notification
 * clicks from the outside. Each test builds its own testing::Launch, and most of what follows
 * depends on which window is active and on menus being refreshed before they are read, which
 * makeKey and opened take care of. Results that arrive through the event loop are awaited with
 * processEventsUntil. The notification tests put a private bus and a fake server between the
 * application and the click.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/launch_fixture.h"
#include "app/main_window/dock_progress.h"
#include "app/private_bus.h"
#include "app/search/query_field.h"
#include "app/settings/settings_window_controller.h"
#include "app/shell/main_menu.h"
#include "app/studio_on_thread.h"
#include "core/studio/project_commands.h"
#include "support/patience.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

// The menu as it is when it opens: validated and refreshed.
QMenu& opened(const MainMenu& menus, const char* title) {
    // Item states are brought up to date on aboutToShow, so an item read without this call may
    // still show an earlier state. Several tests call it for that effect alone and ignore the menu
    // returned.
    QMenu* menu = menus.menu(title);
    EXPECT_NE(menu, nullptr) << title;
    Q_EMIT menu->aboutToShow();
    return *menu;
}

// Matches the whole title exactly and answers null when no item has it, so a test can check that
// an item is there by its title.
QAction* itemTitled(QMenu& menu, const QString& title) {
    for (QAction* item : menu.actions())
        if (item->text() == title) return item;
    return nullptr;
}

// Activation goes through the event loop, hence the wait. ASSERT_TRUE needs a function that
// returns void, and its failure returns from this helper only.
void makeKey(QWidget& window) {
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testing::patienceMs));
}

// Each new window opens on the area its key window is not showing, 28 pixels further right and
// down. From a main window at (x, y) the second lands at (x + 28, y + 28) and the third at (x +
// 56, y + 56).
TEST(NewWindow, CascadesFromTheKeyWindowOnTheOtherWorkArea) {
    testing::Launch launch;
    launch.run();
    AppDelegate& app = launch.delegate;
    ASSERT_NE(app.windows().main, nullptr);
    QMainWindow& main = app.windows().main->window();
    makeKey(main);

    // From the cull area: the new window opens on the story area.
    ASSERT_TRUE(ResponderChain::sendAction("newWindow"));
    ASSERT_EQ(app.windows().extra.size(), 1u);
    MainWindowController& second = *app.windows().extra[0];
    EXPECT_EQ(second.areas()->area(), Area::story);
    EXPECT_EQ(second.window().pos(), main.pos() + QPoint(28, 28));
    EXPECT_TRUE(second.window().isVisible());
    EXPECT_EQ(second.window().windowTitle(), "Tarnix");

    // From the story area: the next one opens on cull, cascading again.
    makeKey(second.window());
    // The second window has to be key by now: cascading from the main window would put the third
    // on top of the second, and on the same area.
    app.windows().newWindow();
    ASSERT_EQ(app.windows().extra.size(), 2u);
    MainWindowController& third = *app.windows().extra[1];
    EXPECT_EQ(third.areas()->area(), Area::cull);
    EXPECT_EQ(third.window().pos(), second.window().pos() + QPoint(28, 28));

    // A closed extra window leaves the list at the next New Window.
    second.window().close();
    makeKey(main);
    // This call drops the closed window's controller from the list, so the reference second is not
    // used after it.
    app.windows().newWindow();
    // Still two: the closed window went and a new one came. The third window has moved up from
    // index 1 to index 0.
    ASSERT_EQ(app.windows().extra.size(), 2u);
    for (const auto& extra : app.windows().extra) EXPECT_TRUE(extra->window().isVisible());
    EXPECT_EQ(app.windows().extra[0].get(), &third);
}

TEST(WindowMenus, ChecksAndTitlesFollowTheMainView) {
    testing::Launch launch;
    launch.run();
    AppDelegate& app = launch.delegate;
    ASSERT_NE(app.windows().main, nullptr);
    makeKey(app.windows().main->window());
    MainViewController& view = app.windows().main->areas()->main;
    const MainMenu& menus = *app.mainMenu;

    struct Case {
        const char* query;
        const char* checked;
    };
    // The cases run in order on one query field. The last one empties it after a query with a sort
    // in it, so the check has to return to Best Match rather than stay on Newest First.
    const Case cases[] = {{"beach", "Best Match"}, {"beach sort:newest", "Newest First"}, {"", "Best Match"}};
    for (const Case& each : cases) {
        testing::probe(view).queryField()->setText(each.query);
        QMenu& sort = opened(menus, "Sort Results");
        int checked = 0;
        // Counted over the whole menu, so a check left behind on the previous case's item fails
        // the test too.
        for (QAction* item : sort.actions()) checked += item->isChecked() ? 1 : 0;
        EXPECT_EQ(checked, 1) << each.query;
        ASSERT_NE(itemTitled(sort, each.checked), nullptr);
        EXPECT_TRUE(itemTitled(sort, each.checked)->isChecked()) << each.query;
    }

    // The item names what it would switch to, not what is showing: with clips on screen it offers
    // moments, and with moments on screen it offers whole clips and stacks.
    view.setResultUnit(ResultUnit::clips);
    EXPECT_NE(itemTitled(opened(menus, "View"), "Show Moments"), nullptr);
    view.setResultUnit(ResultUnit::moments);
    EXPECT_NE(itemTitled(opened(menus, "View"), "Show Whole Clips"), nullptr);
    EXPECT_NE(itemTitled(opened(menus, "View"), "Show Stacks"), nullptr);

    // The main window's item is on while the window shows.
    QAction* mainItem = menus.item("showMainWindow");
    // Opened again after each change to the window, as mainItem's state is only read once the menu
    // has refreshed it.
    opened(menus, "Window");
    EXPECT_TRUE(mainItem->isEnabled());
    EXPECT_TRUE(mainItem->isChecked());
    app.windows().main->window().hide();
    opened(menus, "Window");
    EXPECT_FALSE(mainItem->isChecked());
    // Reopening with no window showing brings it back.
    app.windows().applicationShouldHandleReopen(false);
    // The window was hidden, not closed, so the same controller can show it again.
    EXPECT_TRUE(app.windows().main->window().isVisible());
}

// The editor belongs to the main view, but here the settings window is the active one. Both the
// menu item and the key chord have to reach the main view from there.
TEST(WindowMenus, TheShortcutsEditorAnswersFromTheSettingsWindowByItsItemAndItsChord) {
    testing::Launch launch;
    launch.run();
    AppDelegate& app = launch.delegate;
    ASSERT_NE(app.windows().main, nullptr);
    MainViewController& view = app.windows().main->areas()->main;
    app.settingsActions().showSettingsPane();
    // The controller is tested before its window is asked for, since it may not exist yet while
    // the events run.
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return app.settingsActions().settings && app.settingsActions().settings->window().isVisible(); }));
    QWidget& settings = app.settingsActions().settings->window();
    QAction& item = *app.mainMenu->item("editShortcuts");
    // The loop below presses this same chord by hand, so a change of shortcut has to be made in
    // both places.
    EXPECT_EQ(item.shortcut().toString(QKeySequence::NativeText), "Ctrl+Alt+K");

    for (const bool byChord : {false, true}) {
        // Made key again on each pass, because the editor opened in the pass before has taken the
        // activation.
        makeKey(settings);
        opened(*app.mainMenu, "Tarnix");
        EXPECT_TRUE(item.isEnabled()) << byChord;
        if (byChord)
            QTest::keyClick(&settings, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        else
            item.trigger();
        ASSERT_TRUE(testing::processEventsUntil([&] {
            return testing::probe(view).shortcuts().editor && testing::probe(view).shortcuts().editor->isVisible();
        })) << byChord;
        // The editor hangs on the main window even though the command came from the settings
        // window.
        EXPECT_EQ(testing::probe(view).shortcuts().editor->parentWidget(), &app.windows().main->window());
        testing::probe(view).shortcuts().editor->close();
        // Waits until the view has let go of the editor; otherwise the second pass could find the
        // first one's and succeed without opening its own.
        ASSERT_TRUE(testing::processEventsUntil([&] { return !testing::probe(view).shortcuts().editor; }));
    }
}

TEST(WindowMenus, WithoutAStudioNewWindowDoesNothingAndStudioItemsAreOff) {
    testing::Launch launch;
    // A studio from a newer version ends the launch with no studio open.
    fs::create_directories(launch.database().parent_path());
    { std::ofstream(launch.database()) << "not a studio"; }
    // The database file has to hold its text before the launch reads it; the inner block closes
    // the stream so that the text is written out by then.
    launch.run();
    AppDelegate& app = launch.delegate;
    // The launch ends without a studio but still with a menu, which is what the user needs to open
    // another one.
    ASSERT_EQ(app.studio, nullptr);
    ASSERT_NE(app.mainMenu, nullptr);
    app.windows().newWindow();
    EXPECT_TRUE(app.windows().extra.empty());
    const MainMenu& menus = *app.mainMenu;
    // The items checked below are spread over these menus, and each menu refreshes its own when it
    // opens.
    opened(menus, "Tarnix");
    opened(menus, "Help");
    opened(menus, "Window");
    EXPECT_FALSE(menus.item("showSettings")->isEnabled());
    EXPECT_FALSE(menus.item("showDiagnostics")->isEnabled());
    EXPECT_FALSE(menus.item("showMainWindow")->isEnabled());
    EXPECT_TRUE(menus.item("openStudio")->isEnabled()) << "another studio can still be opened";
}

// DockProgress is shared by the whole process, so the line is cleared first, in case an earlier
// test left one, and again at the end. The launch is not run: the dock menu is built from the
// shared progress alone.
TEST(DockMenu, HoldsTheProgressLineOnlyWhileThereIsOne) {
    testing::Launch launch;
    DockProgress& dock = DockProgress::shared();
    dock.clear();
    EXPECT_EQ(launch.delegate.windows().applicationDockMenu(), nullptr);
    dock.show(QString("Indexing 3 of 10 clips"), 0.3);
    const std::unique_ptr<QMenu> menu = launch.delegate.windows().applicationDockMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Indexing 3 of 10 clips");
    // The line only informs, so it cannot be chosen.
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    dock.clear();
    EXPECT_EQ(launch.delegate.windows().applicationDockMenu(), nullptr);
}

TEST(PrepNotificationClick, RaisesTheMainWindow) {
    // The server joins the bus before the application does, so it is there to receive what the
    // application posts. Locals are destroyed in reverse order, which ends the launch before the
    // server and the bus it talks to.
    testing::PrivateBus bus;
    testing::FakeNotificationServer server(bus.connect("server"));
    testing::Launch launch(bus.connect("tarnix"));
    launch.run();
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    QMainWindow& main = launch.delegate.windows().main->window();
    // Hidden first, so that the window being visible at the end can only come from the click.
    main.hide();
    PrepSummary summary;
    // No project 12 is created here; the test looks only at the window being raised.
    summary.project = ProjectID{12};
    summary.name = "Beach";
    summary.clips = 5;
    launch.delegate.prep().post(summary);
    // The notification travels over the bus, so its arrival is awaited before its id is read for
    // the click.
    ASSERT_TRUE(testing::processEventsUntil([&] { return server.shown.size() == 1; }));
    EXPECT_EQ(server.shown[0].summary, "Prep ready");
    server.click(server.shown[0].id);
    EXPECT_TRUE(testing::processEventsUntil([&] { return main.isVisible(); }));
}

// Opened, a notification of a project that is not the one shown brings its
// coverage sheet up in the story area.
TEST(PrepNotificationClick, ShowsTheProjectsCoverageSheet) {
    testing::PrivateBus bus;
    testing::FakeNotificationServer server(bus.connect("server"));
    testing::Launch launch(bus.connect("tarnix"));
    launch.run();
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    MainWindowController& window = *launch.delegate.windows().main;
    std::optional<Project> made;
    // The first function creates the project with the studio, and the second receives the result
    // later, so made stays empty until the wait below has seen it.
    launch.delegate.link->call(
        window.window(), [](Studio& studio) { return createProject(studio, "Beach", {}, true); },
        [&made](Project project) { made = project; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return made.has_value(); }));
    // Checks the starting point: the switch to the story area below then has to be the click's
    // doing.
    ASSERT_EQ(window.areas()->area(), Area::cull);
    PrepSummary summary;
    summary.project = made->id;
    summary.name = "Beach";
    summary.clips = 5;
    launch.delegate.prep().post(summary);
    ASSERT_TRUE(testing::processEventsUntil([&] { return server.shown.size() == 1; }));
    server.click(server.shown[0].id);
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.areas()->area() == Area::story; }));
    ASSERT_TRUE(testing::probe(window.areas()->main).projects().current);
    // Compared by id, which comes from the created project, since a name alone would not tell two
    // projects called Beach apart.
    EXPECT_EQ(testing::probe(window.areas()->main).projects().current->id, made->id);
}

} // namespace
} // namespace tarnix
