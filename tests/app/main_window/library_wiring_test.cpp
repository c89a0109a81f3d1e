#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/areas_view_controller.h"
#include "app/browse/explore_flow.h"
#include "app/browse/explore_strips.h"
#include "app/drawer/drawer_controller.h"
#include "app/keys/keys_fixture.h"
#include "app/kit/alert.h"
#include "app/kit/area.h"
#include "app/kit/status_line.h"
#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"
#include "app/library/indexing_page.h"
#include "app/library/library_page.h"
#include "app/library/library_sidebar.h"
#include "app/library/project_list_controller.h"
#include "app/library_view_controller.h"
#include "app/main_window/footage_flow.h"
#include "app/main_window/project_commands.h"
#include "app/panel_answers.h"
#include "app/people/rules_controller.h"
#include "app/people/rules_flow.h"
#include "app/pieces/empty_state_view.h"
#include "app/shell/main_menu.h"
#include "app/studio_on_thread.h"
#include "core/indexing/indexing_report.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/shots.h"
#include "store/volumes.h"
#include "support/patience.h"
#include "support/temp_dir.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

// The library and the work area of a main window over a real studio.
struct LibraryWindow {
    bool noneRemembered = [] {
        userDefaults()->remove("currentProject");
        return true;
    }();
    testing::StudioOnThread service;
    // What the studio holds before the window first reads it.
    bool stocked;
    QMainWindow window;
    AreasViewController& areas = *new AreasViewController(*service.link);

    explicit LibraryWindow(const std::function<void(StudioStore&)>& stock = {})
        : stocked(stock && (service.thread.run([&] { stock(*service.store); }), true)) {
        window.setCentralWidget(&areas);
        window.resize(1440, 860);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, testing::patienceMs));
    }
    ~LibraryWindow() { userDefaults()->remove("currentProject"); }
};

// A project with clips still to index says so on its row of the library.
TEST(LibraryWiring, AProjectsRowTellsWhatIsLeftToIndex) {
    LibraryWindow shown;
    const ProjectID project = shown.service.thread.run([&] {
        StudioStore& store = *shown.service.store;
        const ProjectID made = createProject(store, "Harbour", {}, true).id;
        for (const char* path : {"/footage/A.mov", "/footage/B.mov"})
            addClip(store, made, path, std::nullopt, MediaKind::video, 10);
        return made;
    });
    shown.areas.main.openProject(project);
    shown.areas.setArea(Area::library);
    ProjectListController& list = shown.areas.library.list;
    ASSERT_TRUE(list.facts);
    const auto status = [&]() -> QString {
        const std::optional<ProjectFacts> facts = list.facts(project);
        if (!facts) return {};
        const auto* busy = std::get_if<ProjectStatus::Busy>(&facts->status.value);
        return busy ? busy->text : QString();
    };
    ASSERT_TRUE(testing::processEventsUntil([&] { return status() == "2 to index"; })) << status().toStdString();
    EXPECT_FALSE(list.facts(ProjectID{999})) << "a project the window does not know";
}

// A drive holding only clips that no longer need it shows the project as
// ready to unplug; one clip still needing the drive keeps the row quiet.
TEST(LibraryWiring, AProjectsRowSaysReadyToUnplugOnceNoClipNeedsItsDrive) {
    struct Case {
        const char* name;
        bool withShot;
        std::optional<ProjectStatus::Symbol> status;
    };
    const Case cases[] = {
        {"indexed without shots", false, ProjectStatus::Symbol{"eject", {}, "Ready to unplug"}},
        {"a shot without its proxies", true, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ProjectID project;
        // The drives are read with the first projects, so they are on the
        // card before the window opens.
        LibraryWindow shown([&](StudioStore& store) {
            const ProjectID made = createProject(store, "Harbour", {}, true).id;
            const VolumeID card =
                noteVolume(store, {"mount:/media/editor/Card", "Card", "/media/editor/Card", std::nullopt, false},
                           Date{1.7e9})
                    .id;
            for (const char* path : {"/media/editor/Card/A.mov", "/media/editor/Card/B.mov"}) {
                const ClipID clip = addClip(store, made, path, std::nullopt, MediaKind::video, 10)->id;
                setClipVolumes(store, {{clip, card}});
                setIndexState(store, clip, IndexState::indexed, std::nullopt);
                setAudioState(store, clip, IndexState::indexed, std::nullopt);
            }
            if (test.withShot) {
                const ClipID last = clipsIn(store, made).back().id;
                replaceShots(store, last, {{{0, 1}, 0, std::vector<float>(StudioStore::vectorValues, 0.0f)}});
            }
            project = made;
        });
        shown.areas.main.openProject(project);
        shown.areas.setArea(Area::library);
        ProjectListController& list = shown.areas.library.list;
        // The drive's name beside the project says its facts were read.
        ASSERT_TRUE(testing::processEventsUntil([&] {
            const std::optional<ProjectFacts> facts = list.facts ? list.facts(project) : std::nullopt;
            return facts && facts->drive == "Card";
        }));
        const ProjectStatus status = list.facts(project)->status;
        if (test.status) {
            ASSERT_TRUE(std::holds_alternative<ProjectStatus::Symbol>(status.value));
            EXPECT_EQ(std::get<ProjectStatus::Symbol>(status.value), *test.status);
        } else {
            EXPECT_TRUE(std::holds_alternative<ProjectStatus::Quiet>(status.value));
        }
    }
}

// The menu bar's Project menu, in the library, acts on the project of the
// row the user chose, not on the project the work area has open, which it
// acts on in the cull area.
TEST(LibraryWiring, TheProjectMenuActsOnTheChosenRowInTheLibrary) {
    userDefaults()->remove("currentProject");
    testing::ShownMainWindow shown;
    const auto [first, second] = shown.service.thread.run([&] {
        return std::pair(createProject(*shown.service.store, "Day 1", {}, true).id,
                         createProject(*shown.service.store, "Day 2", {}, true).id);
    });
    AreasViewController& areas = *shown.controller.areas();
    testing::Nobody nobody;
    ResponderChain chain(nobody);
    MainMenu menus(chain, {}, [&] { return &shown.controller; });
    menus.install(shown.controller.window());
    std::vector<QString> asked;
    for (Responder* flow : testing::probe(areas.main).responders())
        if (auto* commands = dynamic_cast<ProjectCommands*>(flow))
            commands->alert = [&](const Alert& question) {
                asked.push_back(question.message);
                return 1; // Cancel
            };
    const auto currentIs = [&](ProjectID project) {
        return testing::processEventsUntil([&] {
            const std::optional<Project> current = areas.main.currentProject();
            return current && current->id == project;
        });
    };
    // Opened as a person would, once the work area has read the projects.
    const auto choose = [&](const QString& title) {
        QMenu& menu = *menus.menu(MainMenu::projectTitle);
        QAction* found = nullptr;
        ASSERT_TRUE(testing::processEventsUntil([&] {
            Q_EMIT menu.aboutToShow();
            for (QAction* item : menu.actions())
                if (item->text() == title) found = item;
            Q_EMIT menu.aboutToHide();
            return found != nullptr;
        })) << title.toStdString();
        found->trigger();
    };
    areas.main.openProject(first);
    ASSERT_TRUE(currentIs(first));

    choose("Delete Project…");
    EXPECT_EQ(asked, std::vector<QString>{"Delete “Day 1”?"}) << "the cull area: the open project";

    areas.setArea(Area::library);
    ProjectListController& list = areas.library.list;
    QListView& table = *list.tableView;
    ASSERT_TRUE(testing::processEventsUntil([&] { return list.all.size() == 2 && table.isVisible(); }));
    int row = 0;
    while (row < table.model()->rowCount() && list.projectAt(row) != second) ++row;
    ASSERT_LT(row, table.model()->rowCount());
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(row, 0)).center());
    ASSERT_EQ(list.selectedProject(), second);

    choose("Delete Project…");
    EXPECT_EQ(asked.back(), "Delete “Day 2”?") << "the chosen row";
    choose("Make Current");
    EXPECT_TRUE(currentIs(second));
    EXPECT_EQ(asked.size(), 2U);
    userDefaults()->remove("currentProject");
}

// How far the selected row of the view is, on average, from the accent
// colour, as painted.
double distanceFromAccent(QAbstractItemView& view) {
    const QModelIndexList selected = view.selectionModel()->selectedIndexes();
    if (selected.size() != 1) return -1;
    const QImage shot = view.viewport()->grab().toImage();
    const QRect row = view.visualRect(selected.front()).intersected(view.viewport()->rect());
    const QColor accent = Theme::accent().resolve();
    double sum = 0;
    int count = 0;
    for (int y = row.top(); y <= row.bottom(); y += 2)
        for (int x = row.left(); x <= row.right(); x += 2) {
            const QColor pixel = shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio());
            sum += std::abs(pixel.red() - accent.red()) + std::abs(pixel.green() - accent.green()) +
                   std::abs(pixel.blue() - accent.blue());
            ++count;
        }
    return count > 0 ? sum / count : -1;
}

// Tab reaches the sidebar and the list of projects, and each shows that it
// holds the keys as the work area's views do: its selected row takes the
// accent while it has them, and gives it back when Tab moves on.
TEST(LibraryWiring, TabReachesTheSidebarAndTheProjectsAndEachShowsItHoldsTheKeys) {
    LibraryWindow shown;
    const ProjectID project = shown.service.thread.run([&] {
        createProject(*shown.service.store, "Day 1", {}, true);
        return createProject(*shown.service.store, "Day 2", {}, true).id;
    });
    shown.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window, testing::patienceMs));
    shown.areas.main.openProject(project);
    shown.areas.setArea(Area::library);
    LibraryViewController& library = shown.areas.library;
    QAbstractItemView& sidebar = *library.sidebar.outline;
    QAbstractItemView& projects = *library.list.tableView;
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return library.list.all.size() == 2 && projects.isVisible() && library.list.selectedProject(); }));
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    QApplication::processEvents();
    const double sidebarAway = distanceFromAccent(sidebar);
    const double projectsAway = distanceFromAccent(projects);
    ASSERT_GE(sidebarAway, 0);
    ASSERT_GE(projectsAway, 0);

    bool sidebarReached = false;
    bool projectsReached = false;
    for (int press = 0; press < 30 && !(sidebarReached && projectsReached); ++press) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &shown.window, Qt::Key_Tab);
        QApplication::processEvents();
        for (auto [view, away, reached] : {std::tuple(&sidebar, sidebarAway, &sidebarReached),
                                           std::tuple(&projects, projectsAway, &projectsReached)}) {
            const double now = distanceFromAccent(*view);
            if (view->hasFocus()) {
                *reached = true;
                EXPECT_LT(now, away - 20)
                    << view->accessibleName().toStdString() << " shows nothing at press " << press;
            } else {
                EXPECT_NEAR(now, away, 1) << view->accessibleName().toStdString() << " at press " << press;
            }
        }
    }
    EXPECT_TRUE(sidebarReached);
    EXPECT_TRUE(projectsReached);
}

// A rule being written keeps the keyboard while footage arrives: the
// library reads its projects again, and the list of projects behind the
// rules page chooses its row again without taking the page away.
TEST(LibraryWiring, ARuleBeingWrittenKeepsTheKeysWhileFootageArrives) {
    LibraryWindow shown;
    const ProjectID project =
        shown.service.thread.run([&] { return createProject(*shown.service.store, "Harbour", {}, true).id; });
    shown.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window, testing::patienceMs));
    shown.areas.main.openProject(project);
    shown.areas.setArea(Area::library);
    LibraryViewController& library = shown.areas.library;
    ASSERT_TRUE(testing::processEventsUntil([&] { return library.list.selectedProject().has_value(); }));

    // Rules chosen in the sidebar and a new rule begun, with the mouse.
    QTreeView& sidebar = *library.sidebar.outline;
    const QModelIndexList rules = sidebar.model()->match(sidebar.model()->index(0, 0), Qt::DisplayRole, "Rules", 1,
                                                         Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(rules.size(), 1);
    QTest::mouseClick(sidebar.viewport(), Qt::LeftButton, {}, sidebar.visualRect(rules.front()).center());
    RulesFlow& flow = *testing::probe(shown.areas.main).rules();
    ASSERT_TRUE(testing::processEventsUntil([&] { return flow.rulesController && flow.rulesController->isVisible(); }));
    RulesController* page = flow.rulesController;
    QTest::mouseClick(page->addButton, Qt::LeftButton);
    ASSERT_EQ(page->ruleRows().size(), 1U);
    QLineEdit& condition = *page->ruleRows().front()->condition;
    ASSERT_TRUE(condition.hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), "kind:vid");

    // Footage added to a project of its own, and indexed.
    shown.service.thread.run([&] {
        StudioStore& store = *shown.service.store;
        const ProjectID pier = createProject(store, "Pier", {}, true).id;
        addClip(store, pier, "/footage/Pier/A.mov", std::nullopt, MediaKind::video, 10);
        shown.service.studio->onIndexChanged();
    });
    // The sidebar counts the new project last, and the rules are read
    // again after it.
    ASSERT_TRUE(testing::processEventsUntil([&] { return library.sidebar.last.projects == 2; }));
    shown.service.drain();
    QTest::keyClicks(QApplication::focusWidget(), "eo");
    EXPECT_EQ(condition.text(), QString("kind:video"));
    EXPECT_TRUE(condition.hasFocus());
    EXPECT_EQ(library.destination, LibraryDestination::rules());
}

// A folder dropped on the library's empty states is added as the work
// area's own drops are: for no project in particular.
TEST(LibraryWiring, AFolderDroppedOnAnEmptyLibraryIsAdded) {
    LibraryWindow shown;
    std::mutex lock;
    std::vector<std::pair<FootageFlow::Paths, std::optional<ProjectID>>> added;
    testing::probe(shown.areas.main).footage()->addMediaCommand = [&](Studio&, const FootageFlow::Paths& paths,
                                                                      std::optional<ProjectID> project) {
        const std::lock_guard held(lock);
        added.emplace_back(paths, project);
        return MediaImport{};
    };
    const auto count = [&] {
        const std::lock_guard held(lock);
        return added.size();
    };
    const std::filesystem::path folder = shown.service.dir / "A001";
    std::filesystem::create_directories(folder);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
    const auto dropOn = [&](EmptyStateView& empty) {
        QDragEnterEvent enter(empty.rect().center(), Qt::CopyAction, &files, Qt::LeftButton, {});
        QApplication::sendEvent(&empty, &enter);
        QDropEvent drop(empty.rect().center(), Qt::CopyAction, &files, Qt::LeftButton, {});
        QApplication::sendEvent(&empty, &drop);
        EXPECT_TRUE(drop.isAccepted());
    };

    // Once the library's reload is done, its empty page stays.
    LibraryViewController& library = shown.areas.library;
    library.sidebar.last.projects = -1;
    shown.areas.setArea(Area::library);
    ASSERT_TRUE(testing::processEventsUntil([&] { return library.sidebar.last.projects >= 0; }));
    QApplication::processEvents();
    LibraryPage& page = library.page;
    EmptyStateView* empty = nullptr;
    // The view has no meta-object of its own: findChildren would take any widget.
    for (QWidget* child : page.findChildren<QWidget*>())
        if (auto* view = dynamic_cast<EmptyStateView*>(child); view && view != page.indexing.empty && view->isVisible())
            empty = view;
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(std::holds_alternative<EmptyStateView::FirstRun>(empty->state())) << "the page";
    dropOn(*empty);
    ASSERT_TRUE(testing::processEventsUntil([&] { return count() == 1; }));

    library.showIndexing();
    ASSERT_TRUE(testing::processEventsUntil([&] { return page.indexing.empty->isVisible(); }));
    EXPECT_TRUE(std::holds_alternative<EmptyStateView::FirstRun>(page.indexing.empty->state())) << "indexing";
    dropOn(*page.indexing.empty);
    ASSERT_TRUE(testing::processEventsUntil([&] { return count() == 2; }));
    for (const auto& [paths, project] : added) {
        EXPECT_EQ(paths, FootageFlow::Paths{folder});
        EXPECT_FALSE(project);
    }
}

// With the people strip shown in Cull, another project opened in Cull from
// the library's page shows the people found in that project's footage.
TEST(LibraryWiring, ThePeopleStripFollowsAProjectOpenedInCullFromTheLibrary) {
    ProjectID harbour;
    ProjectID wedding;
    LibraryWindow shown([&](StudioStore& store) {
        harbour = createProject(store, "Harbour", {}, true).id;
        wedding = createProject(store, "Wedding", {}, true).id;
    });
    ExploreFlow& flow = *testing::probe(shown.areas.main).explore();
    Person marta;
    marta.id = PersonID{1};
    marta.name = "Marta";
    // Marta is named in the studio and found in the wedding's footage alone.
    flow.commands.people = [marta, wedding](Studio&, ProjectID project) {
        PeopleFacts facts{{marta}, {}, {}};
        if (project == wedding) facts.counts["marta"] = 1;
        return facts;
    };
    flow.commands.facesEnabled = [](Studio&) { return true; };
    shown.areas.main.openProject(harbour);
    ASSERT_TRUE(testing::processEventsUntil([&] {
        const std::optional<Project> current = shown.areas.main.currentProject();
        return current && current->id == harbour;
    }));
    shown.areas.setArea(Area::cull);
    shown.areas.main.setBrowse(Browse::people);
    PeopleStrip& strip = *flow.explore.people;
    ASSERT_TRUE(testing::processEventsUntil([&] { return !flow.explore.loading; }));
    ASSERT_TRUE(strip.isVisible());
    EXPECT_TRUE(strip.buttons().empty());
    EXPECT_TRUE(strip.empty->isVisible());
    EXPECT_EQ(strip.empty->text(), "Nobody named has been found in this project's footage yet.");

    // The wedding's row clicked in the library, and its page's button.
    shown.areas.setArea(Area::library);
    LibraryViewController& library = shown.areas.library;
    QListView& table = *library.list.tableView;
    ASSERT_TRUE(testing::processEventsUntil([&] { return library.list.all.size() == 2 && table.isVisible(); }));
    int row = 0;
    while (row < table.model()->rowCount() && library.list.projectAt(row) != wedding) ++row;
    ASSERT_LT(row, table.model()->rowCount());
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(row, 0)).center());
    QPushButton* openInCull = nullptr;
    ASSERT_TRUE(testing::processEventsUntil([&] {
        const auto* name = library.page.findChild<QLabel*>("projectName");
        for (QPushButton* button : library.page.findChildren<QPushButton*>())
            if (button->text() == "Open in Cull" && button->isVisible()) openInCull = button;
        return openInCull != nullptr && name != nullptr && name->text() == "Wedding";
    }));
    QTest::mouseClick(openInCull, Qt::LeftButton);

    ASSERT_TRUE(testing::processEventsUntil([&] { return strip.isVisible() && strip.buttons().size() == 1; }))
        << strip.empty->text().toStdString();
    EXPECT_EQ(strip.buttons().front()->text(), "Marta\n1");
    EXPECT_FALSE(strip.empty->isVisible());
    EXPECT_EQ(shown.areas.main.currentProject()->id, wedding);
}

// A relink asked for on the indexing page answers over the window, which in
// the library has no status line; asked for in the cull area it answers on
// the status line there. "To index" counts the clips it set going, not the
// one already indexed.
TEST(LibraryWiring, ARelinkAnswersWhereItWasAskedFor) {
    userDefaults()->remove("currentProject");
    testing::ShownMainWindow shown;
    testing::TempDir drive;
    std::filesystem::create_directories(drive / "A001");
    // Paused, so that the two clips left to index stay so between the two
    // relinks. Faces are on, and no speaker model is here: the indexed
    // clip's voices are no work that anything would take.
    shown.service.thread.run([&] {
        setIndexingPaused(*shown.service.studio, true);
        setFacesEnabled(*shown.service.store, true);
        const ProjectID day = createProject(*shown.service.store, "Day 1", {}, true).id;
        for (const char* name : {"1.mov", "2.mov", "3.mov"}) {
            std::ofstream(drive / "A001" / name) << "not really a movie";
            const ClipID clip = addClip(*shown.service.store, day, (drive / "A001" / name).string(), std::nullopt,
                                        MediaKind::video, std::nullopt)
                                    ->id;
            if (std::string_view(name) != "1.mov") continue;
            setIndexState(*shown.service.store, clip, IndexState::indexed, std::nullopt);
            setAudioState(*shown.service.store, clip, IndexState::indexed, std::nullopt);
            setFaceState(*shown.service.store, clip, IndexState::indexed, std::nullopt);
        }
    });
    AreasViewController& areas = *shown.controller.areas();
    testing::Nobody nobody;
    ResponderChain chain(nobody);
    std::vector<QString> told;
    for (Responder* flow : testing::probe(areas.main).responders())
        if (auto* commands = dynamic_cast<ProjectCommands*>(flow))
            commands->alert = [&](const Alert& alert) {
                told.push_back(alert.message);
                return 0;
            };
    testing::PanelAnswers panels(QStringList{QString::fromStdString((drive / "A001").string())});

    areas.setArea(Area::library);
    LibraryViewController& library = areas.library;
    library.showIndexing();
    IndexingPage& page = library.page.indexing;
    ASSERT_TRUE(testing::processEventsUntil([&] { return page.report() && page.model->rowCount() > 0; }));
    int row = 0;
    while (row < page.model->rowCount() && page.model->clipAt(row) == nullptr) ++row;
    ASSERT_LT(row, page.model->rowCount());
    QMenu menu;
    page.fillMenu(menu, row);
    QAction* relink = nullptr;
    for (QAction* item : menu.actions())
        if (item->text() == "Relink Media\u2026") relink = item;
    ASSERT_NE(relink, nullptr);
    relink->trigger();
    ASSERT_TRUE(testing::processEventsUntil([&] { return !told.empty(); }));
    EXPECT_EQ(told, std::vector<QString>{"relinked 3 clips \u00B7 2 to index"});
    EXPECT_EQ(panels.asked.size(), 1U);

    areas.setArea(Area::cull);
    ASSERT_TRUE(ResponderChain::sendAction("relinkMedia"));
    EXPECT_TRUE(testing::processEventsUntil(
        [&] { return testing::probe(areas.main).drawer()->views.trailingLabel->status() == told.front(); }));
    EXPECT_EQ(told.size(), 1U) << "no alert in the cull area";
    userDefaults()->remove("currentProject");
}

} // namespace
} // namespace tarnix
