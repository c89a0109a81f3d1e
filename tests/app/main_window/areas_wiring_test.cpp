/*
 * Works a whole main window by key presses, clicks and sent drop events, and checks that areas,
 * toolbar, drawer, coverage sheet and empty grid keep in step. Window holds the controller and
 * finds its parts, and ShootWindow adds a studio with a project of indexed shots. The studio works
 * on the service's thread: tests change it through run, then pump events with processEventsUntil
 * until the window has followed. The keymap, the user defaults and the file panel's hook belong to
 * the process, so Window prepares them before a test and puts back the keymap and the hook after
 * it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/areas_toolbar.h"
#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_view.h"
#include "app/drawer/drawer_controller.h"
#include "app/drawer/drawer_fixture.h"
#include "app/keys/keymap_center.h"
#include "app/kit/file_panel.h"
#include "app/kit/primary_button.h"
#include "app/kit/user_defaults.h"
#include "app/main_window/footage_flow.h"
#include "app/main_window/keep_fixture.h"
#include "app/main_window_controller.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_fixture.h"
#include "core/coverage/moment_rows.h"
#include "core/footage/search_scope.h"
#include "core/search/index_refresh.h"
#include "core/stacks/stack_commands.h"
#include "core/studio/project_commands.h"
#include "store/focus.h"
#include "store/stacks.h"
#include "support/patience.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::probe;
using testing::processEventsUntil;

// A main window as a person meets it, over a real studio: the shipped keys,
// no project remembered from another test, shown and active.
struct Window {
    // The keymap and the defaults must be in place before open builds the controller, which is why
    // this happens here and not there.
    Window() {
        testing::loadShippedKeymap();
        userDefaults()->remove("currentProject");
    }
    // A hook may refer to the locals of the test that set it, so it must not live on into the next
    // test.
    ~Window() {
        KeymapCenter::shared().resetAll();
        FilePanel::hook = nullptr;
    }

    // Shows the window and waits until it is active, as without an active window no widget has the
    // focus and press and type would have no target. It then waits for the project list to load,
    // which may well be empty: a current project is not promised here.
    void open(testing::StudioOnThread& service, std::optional<Area> area = std::nullopt) {
        controller = std::make_unique<MainWindowController>(*service.link, area);
        controller->window().show();
        QApplication::setActiveWindow(&controller->window());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&controller->window(), testing::patienceMs));
        EXPECT_TRUE(processEventsUntil([&] { return probe(main()).projects().loaded; }));
    }
    AreasViewController& areas() { return *controller->areas(); }
    MainViewController& main() { return areas().main; }
    AreasToolbar& toolbar() { return *controller->areasToolbar(); }
    QWidget* focused() { return QApplication::focusWidget(); }
    // The key goes where the keyboard is, as a key press does.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(focused(), key, modifiers);
    }
    void type(const std::string& letters) {
        // The focus is asked for again at every letter, because a key can move it, as when typing
        // leaves the story area.
        for (const char letter : letters) QTest::keyClick(focused(), letter);
    }
    // The toolbar's button of the item.
    QWidget* toolbarButton(const std::string& identifier) {
        // An unknown identifier throws from at, while an item the toolbar does not hold at the
        // moment gives null. After a change of area the toolbar lays out its items only when
        // events run.
        return toolbar().toolbar->widgetForAction(toolbar().items.at(identifier));
    }

    // Null until open has run, so areas, main and toolbar may be called only after it.
    std::unique_ptr<MainWindowController> controller;
};

// A window over a studio whose one project, current, holds a clip of
// shots along "beach".
struct ShootWindow : Window, testing::SearchStudio {
    // The order counts: the clip goes into the store, the index is read again so that searches
    // find its shots, and only then does the window open on them.
    explicit ShootWindow(int shots = 4) {
        addClip("beach.mov", shots);
        service.thread.run([this] { reloadIndex(*service.studio, {project}); });
        open(service);
        EXPECT_TRUE(processEventsUntil([&] { return probe(main()).projects().current.has_value(); }));
    }
    // SearchStudio is the second base and so is destroyed before Window, which owns the
    // controller. Without this reset the main window would outlive the studio it works on.
    ~ShootWindow() { controller.reset(); }

    // Reads the store on its own thread at each call, so that a wait can poll it until the stacks
    // turn up.
    std::vector<Stack> stacksMade() {
        return service.thread.run([this] { return stacks(*service.store, project); });
    }
};

TEST(AreasKeys, FindThenTypingInTheStoryAreaKeepsEveryLetterInTheQueryField) {
    ShootWindow window;
    // Segment 0 is the library, 1 the cull area and 2 the story area.
    window.toolbar().segments->segment(2).click();
    ASSERT_EQ(window.areas().area(), Area::story);
    QueryField& field = *probe(window.main()).queryField();

    window.press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(window.focused(), field.textView);
    window.type("dog");
    EXPECT_EQ(window.areas().area(), Area::cull) << "typing leaves the story area";
    // The change of area comes in the middle of the word. If it took the focus along, later
    // letters would land elsewhere and the text would fall short of dog.
    EXPECT_EQ(field.text(), "dog");
    EXPECT_EQ(window.focused(), field.textView);
}

TEST(AreasKeys, InTheLibraryFindTypesIntoTheProjectSearchAndAStacksNumberOpensItInCull) {
    ShootWindow window;
    window.service.thread.run([&] {
        createStack(*window.service.studio, window.project, "Selects");
        createStack(*window.service.studio, window.project, "Wides");
    });
    DrawerController& drawer = *probe(window.main()).drawer();
    drawer.reload();
    ASSERT_TRUE(processEventsUntil([&] { return window.main().stackNames().size() == 2; }));
    // The drawer must start closed, or finding it open at the end would not show that the chord
    // opened it.
    ASSERT_FALSE(probe(window.main()).drawerPane().expanded());
    window.toolbar().segments->segment(0).click();
    ASSERT_EQ(window.areas().area(), Area::library);
    // The toolbar shows the library's items.
    QApplication::processEvents();

    window.press(Qt::Key_F, Qt::ControlModifier);
    auto* projectSearch = qobject_cast<QLineEdit*>(window.toolbarButton("tarnix.search"));
    ASSERT_NE(projectSearch, nullptr);
    ASSERT_EQ(window.focused(), projectSearch);
    window.type("bea");
    EXPECT_EQ(projectSearch->text(), "bea");
    EXPECT_EQ(probe(window.main()).queryField()->text(), "") << "the hidden query field stays empty";
    // With the project search typed in, the stack keys type there too.
    window.press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(window.areas().area(), Area::library);

    // No menu opened first: the library takes the chord itself.
    window.areas().library.list.tableView->setFocus();
    window.press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(window.areas().area(), Area::cull);
    EXPECT_TRUE(probe(window.main()).drawerPane().expanded());
    ASSERT_TRUE(drawer.state.currentStack().has_value());
    // Ctrl+2 means the second stack, at index 1 of the names the window itself lists, so the test
    // does not assume in which order the two are kept.
    EXPECT_EQ(QString::fromStdString(drawer.state.currentStack()->name), window.main().stackNames()[1]);
}

TEST(AreasToolbar, MakeStacksFollowsTheSheetsIncludedMomentsAndMakesTheirStacks) {
    ShootWindow window;
    // A filter picks the footage's shots without a picture model.
    window.service.thread.run([&] {
        addMoment(*window.service.studio, window.project, "Beach", std::string("kind:video"), std::nullopt, {});
    });
    QAction& make = *window.toolbar().items.at("tarnix.makeStacks");
    // The button is greyed until the story area has included moments to make stacks from.
    EXPECT_FALSE(make.isEnabled());
    window.toolbar().segments->segment(2).click();
    CoverageView& sheet = *probe(window.main()).coverageFlow()->coverage;
    // The sheet is read on the side, so its moments arrive some time after the area has changed.
    ASSERT_TRUE(processEventsUntil([&] { return !sheet.state.includedMoments().empty(); }));
    EXPECT_TRUE(make.isEnabled());
    EXPECT_TRUE(sheet.makeButton->isHidden()) << "the toolbar holds Make Stacks in the story area";
    EXPECT_TRUE(sheet.summary->text().startsWith("Make Stacks adds "));

    QTest::mouseClick(window.toolbarButton("tarnix.makeStacks"), Qt::LeftButton);
    // The click only starts the work; the stacks are in the store some time later, hence the
    // polling.
    ASSERT_TRUE(processEventsUntil([&] { return !window.stacksMade().empty(); }));

    window.toolbar().segments->segment(1).click();
    // isHidden reports the button's own state, whether or not the widgets around it are showing.
    EXPECT_FALSE(sheet.makeButton->isHidden()) << "back in the sheet in the cull area";
}

TEST(AreasDrawer, EnteringTheStoryAreaLeavesAPanelFillingTheWindowFirst) {
    ShootWindow window;
    // One panel fills the window from here on, which hides others that the story area needs.
    probe(window.main()).maximize().toggle();
    ASSERT_TRUE(probe(window.main()).maximize().panel.has_value());
    window.toolbar().segments->segment(2).click();
    // The panel must give up the window first: with it gone, the browse box and the viewer are
    // back and the drawer can open below them.
    EXPECT_FALSE(probe(window.main()).maximize().panel.has_value());
    EXPECT_FALSE(probe(window.main()).browseBox()->isHidden());
    EXPECT_FALSE(probe(window.main()).viewerView()->isHidden());
    EXPECT_TRUE(probe(window.main()).drawerPane().expanded());
}

// The grid's last row ends above the open drawer, scrolled to its end.
TEST(AreasDrawer, TheLastRowOfResultsLiesAboveTheOpenDrawer) {
    testing::KeepWindow window;
    // One clip of 64 shots gives rows 0 to 63, enough to scroll, and row 63 is the one measured
    // below.
    window.addClips(1, 64);
    window.open();
    window.show(window.hitsOf(window.clips.front()));
    probe(window.main).drawerPane().setExpanded(true);
    // The drawer has to come to rest before its top is measured.
    window.settleDrawer();
    ResultsGridController& grid = *probe(window.main).grid();
    QAbstractItemView& cells = *grid.collectionView;
    cells.scrollToBottom();
    QApplication::processEvents();
    const QRect last = cells.visualRect(cells.model()->index(63, 0));
    // visualRect counts from the viewport's corner, so the point is carried over to the main view
    // before it is held against the drawer's top.
    const int lastBottom = cells.viewport()->mapTo(&window.main, last.bottomLeft()).y();
    const int drawerTop = probe(window.main).drawerView()->y();
    EXPECT_LT(lastBottom, drawerTop);
}

TEST(AreasProjects, AWindowWithoutAProjectTakesUpTheOneMadeCurrentElsewhereAndStoryShowsIt) {
    // Declared ahead of the window, so the window is destroyed first, while the studio still
    // stands.
    testing::StudioOnThread service;
    Window window;
    window.open(service, Area::story);
    MainViewStory& story = probe(window.main()).story();
    // The empty view is made when it is first needed and is null before that.
    ASSERT_TRUE(processEventsUntil([&] { return story.empty != nullptr && !story.empty->isHidden(); }));
    EXPECT_EQ(story.empty->title->text(), "No footage yet");

    // An assistant program makes a project and makes it current.
    const ProjectID made = service.thread.run([&] {
        // These calls go through the studio, not its store, so the change is announced and the
        // open window can take it up.
        const ProjectID id = createProject(*service.studio, "Harbour", {}, true).id;
        setCurrentProject(*service.studio, id);
        return id;
    });
    // coverageRead holds the project whose sheet was read as its first part, so this waits for the
    // story area and not just for the project list.
    ASSERT_TRUE(processEventsUntil([&] { return story.coverageRead && story.coverageRead->first == made; }));
    EXPECT_EQ(probe(window.main()).projects().current->id, made);
    EXPECT_FALSE(std::holds_alternative<EmptyStateView::FirstRun>(story.empty->state()));
}

TEST(AreasProjects, AProjectSwitchWhileTheStoryAreaShowsReadsTheNewProjectsSheet) {
    testing::StudioOnThread service;
    // Made in the store, where no change is announced, each with a stack
    // the drawer need not make.
    // Apart, not a structured binding: clang cannot capture one in a lambda.
    const std::pair<ProjectID, ProjectID> made = service.thread.run([&] {
        const ProjectID first = createProject(*service.store, "Harbour", {}, true).id;
        const ProjectID second = createProject(*service.store, "Pier", {}, true).id;
        for (const ProjectID project : {first, second}) insertStack(*service.store, project, "Selects", std::nullopt);
        setCurrentProject(*service.store, first);
        return std::pair(first, second);
    });
    const ProjectID harbour = made.first;
    const ProjectID pier = made.second;
    Window window;
    window.open(service, Area::story);
    MainViewStory& story = probe(window.main()).story();
    ASSERT_TRUE(processEventsUntil([&] { return story.coverageRead && story.coverageRead->first == harbour; }));
    CoverageFlow& sheet = *probe(window.main()).coverageFlow();
    // Harbour's read must be over before the switch, or its loading flag could be mistaken below
    // for the start of Pier's.
    ASSERT_TRUE(processEventsUntil([&] { return !sheet.coverageLoading; }));

    // The studio holds the other project as current already, so opening it
    // from the library changes nothing in the studio: the switch itself
    // reads its sheet, not the refresh that some index change brings later.
    service.thread.run([&] { setCurrentProject(*service.store, pier); });
    window.areas().library.hooks.onOpenProject(pier, Area::story);
    ASSERT_TRUE(processEventsUntil([&] { return probe(window.main()).projects().current->id == pier; }));
    // By the time the project has changed, the new sheet must be either on its way or already
    // read. With neither, the switch itself read nothing, and a later refresh would hide that from
    // the wait that follows.
    EXPECT_TRUE(sheet.coverageLoading || story.coverageRead->first == pier);
    EXPECT_TRUE(processEventsUntil([&] { return story.coverageRead->first == pier; }));
}

TEST(AreasEmptyGrid, ItsButtonsOpenTheFolderPanelAndTheProjectsAndADropAddsTheFolder) {
    testing::StudioOnThread service;
    Window window;
    window.open(service);
    ResultsGridController& grid = *probe(window.main()).grid();
    ASSERT_TRUE(processEventsUntil([&] { return grid.empty->isVisible(); }));
    ASSERT_TRUE(std::holds_alternative<EmptyStateView::FirstRun>(grid.empty->state()));

    std::vector<QString> panels;
    // The hook notes the title and never calls Chosen, so no folder is picked and nothing is added
    // by the click.
    FilePanel::hook = [&](const FilePanel& panel, const FilePanel::Chosen&) { panels.push_back(panel.title); };
    QTest::mouseClick(grid.empty->action, Qt::LeftButton);
    EXPECT_EQ(panels, std::vector<QString>{"Choose a folder of footage."});

    // The command can run on another thread than the test, so the list of paths is written and
    // read under a lock.
    std::mutex mutex;
    std::vector<std::filesystem::path> added;
    FootageFlow& footage = *probe(window.main()).footage();
    // The present command is copied into the lambda before the lambda takes its place; calling the
    // member from inside would call the lambda again without end.
    footage.addMediaCommand = [&, real = footage.addMediaCommand](Studio& studio, const FootageFlow::Paths& paths,
                                                                  std::optional<ProjectID> project) {
        {
            const std::lock_guard lock(mutex);
            // The lock covers this copy alone and is let go before the real command runs, so the
            // test's polling is not held up while footage is added.
            added = paths;
        }
        return real(studio, paths, project);
    };
    const std::filesystem::path folder = service.dir / "Card A";
    std::filesystem::create_directories(folder);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
    // A drop follows an enter, as in a real drag, and both go to the empty view itself, the widget
    // under test.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.empty, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.empty, &drop);
    EXPECT_TRUE(processEventsUntil([&] {
        const std::lock_guard lock(mutex);
        // The whole list is compared, so a further path beside the folder would fail as well.
        return added == std::vector<std::filesystem::path>{folder};
    }));

    // The state is set by hand, and the same button that opened the folder panel must now lead to
    // the projects in the library.
    grid.setResults({}, EmptyStateView::NoProjectsInSearch{}, false);
    QTest::mouseClick(grid.empty->action, Qt::LeftButton);
    EXPECT_EQ(window.areas().area(), Area::library);
    EXPECT_EQ(window.areas().library.destination, LibraryDestination::projects());
}

} // namespace
} // namespace tarnix
