/*
 * Drives the project commands, the questions and file panels they raise, and the filling of the
 * window by one panel, through a real work area over a studio whose store is used on a thread of
 * its own. CommandsArea records and answers the questions, and counts refreshes and search
 * answers. A test triggers a menu item or a selector, then pumps events until a count, a status or
 * a stored value changes; where nothing is to happen it waits a fixed time instead. Store access
 * goes through service.thread.run, and failures are provoked with SQLite triggers that abort a
 * statement.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/areas_view_controller.h"
#include "app/drawer/drawer_controller.h"
#include "app/drawer/drawer_fixture.h"
#include "app/kit/file_manager.h"
#include "app/kit/file_panel.h"
#include "app/kit/hairline_split_view.h"
#include "app/kit/status_line.h"
#include "app/kit/user_defaults.h"
#include "app/library/project_list_controller.h"
#include "app/link/studio_link.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window/project_commands.h"
#include "app/main_window_controller.h"
#include "app/panel_answers.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/scope_controller.h"
#include "app/search/search_flow.h"
#include "app/studio_on_thread.h"
#include "core/packages/project_package.h"
#include "core/studio/user_message.h"
#include "domain/base/user_calendar.h"
#include "domain/projects/shoot_naming.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/connection.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/sqlite_error.h"
#include "store/stacks.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "support/scoped_variable.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;
using testing::settle;

// Leaves no "currentProject" default behind for the next test.
struct NoProjectInSettings {
    // Cleared on entry as well, so that a value left by an earlier run can't decide which project
    // is current here.
    NoProjectInSettings() { userDefaults()->remove("currentProject"); }
    ~NoProjectInSettings() { userDefaults()->remove("currentProject"); }
};

using testing::PanelAnswers;

// Searches depth first in menu order and returns the first item whose title matches exactly, or
// null. An item's own title is compared before its submenu is entered, so a caller can name an
// item inside a submenu without naming the submenu.
QAction* menuItem(QMenu& menu, const QString& title) {
    for (QAction* item : menu.actions()) {
        if (item->text() == title) return item;
        if (item->menu() != nullptr)
            if (QAction* inner = menuItem(*item->menu(), title)) return inner;
    }
    return nullptr;
}

// A work area in a window over a real studio, its projects made before it
// first reads them, counting its refreshes.
struct CommandsArea {
    // Declared first and so destroyed last: the default is cleared before the view is built, and
    // again once the window and the studio are gone.
    NoProjectInSettings none;
    testing::StudioOnThread service;
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    // The window owns the view once it is the central widget, so this pointer is good only as long
    // as the window lives.
    MainViewController* view = nullptr;
    int refreshes = 0;
    // The answers the search has shown.
    struct Answers final : SearchFollower {
        int shown = 0;
        void answerShown() override { ++shown; }
    } answers;
    std::vector<Alert> questions;
    // What each question is answered; unset: the button Return presses.
    std::optional<int> answer;

    // The hooks set here capture this object or point at its members, so an area has to stay where
    // it was built and outlive its view.
    explicit CommandsArea(const std::vector<std::string>& names = {}) {
        service.thread.run([&] {
            for (const std::string& name : names) createProject(*service.store, name, {}, false);
        });
        view = new MainViewController(*service.link);
        window->setCentralWidget(view);
        main().setOnProjectsChanged([this] { ++refreshes; });
        testing::probe(main()).search()->follow(answers);
        // Takes the place of the dialog, so no test blocks on a sheet: the question is recorded
        // and answered in the same call. The answer is an index into the question's buttons; with
        // Delete and Cancel, 0 deletes and 1 cancels.
        commands().alert = [this](const Alert& question) {
            questions.push_back(question);
            return answer.value_or(question.defaultButton);
        };
    }
    // The window goes first, and with it the view whose callbacks point into this object. The
    // empty job then makes this thread wait for the studio's thread before the members it works on
    // are destroyed.
    ~CommandsArea() {
        window.reset();
        service.thread.run([] {});
    }

    MainViewController& main() { return *view; }
    // Finds the commands by type among the work area's responders, to reach what no menu offers,
    // such as the alert hook. It throws when there are none, because a reference can't stand for a
    // missing object.
    ProjectCommands& commands() {
        for (Responder* flow : testing::probe(main()).responders())
            if (auto* found = dynamic_cast<ProjectCommands*>(flow)) return *found;
        throw std::logic_error("the work area has no project commands");
    }
    QString status() { return testing::probe(main()).drawer()->views.trailingLabel->status(); }

    // Waits for the first refresh, since the project list that project() and choose() search has
    // to be loaded first. A failed ASSERT leaves only this helper: the calling test records the
    // failure and runs on.
    void show() {
        window->resize(1200, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(processEventsUntil([&] { return refreshes >= 1; })) << "the first load never refreshed";
    }
    // Runs the refresh a command ends in.
    bool refreshedAfter(const std::function<void()>& run) {
        // Read before the command runs, so that a refresh that comes while it is still running
        // counts as well.
        const int before = refreshes;
        run();
        return processEventsUntil([&] { return refreshes > before; });
    }
    // Chooses the item of the project's menu, as the scope menu shows it.
    void choose(const std::string& projectName, const QString& title) {
        // The menu is built for an id, which is looked up by name in the work area's own list. The
        // first project of that name is taken, so the tests give their projects distinct names.
        const std::optional<Project> found = project(projectName);
        ASSERT_TRUE(found) << projectName;
        std::unique_ptr<QMenu> menu = testing::probe(main()).scope()->projectMenu(found->id);
        ASSERT_NE(menu, nullptr);
        QAction* item = menuItem(*menu, title);
        ASSERT_NE(item, nullptr) << title.toStdString();
        item->trigger();
    }
    void perform(std::string_view selector) {
        QAction item;
        // Checked before performing, so that a selector the work area doesn't answer fails here
        // and not as a command that seems to do nothing.
        ASSERT_TRUE(main().answers(selector));
        main().perform(selector, item);
    }
    std::optional<Project> project(const std::string& name) {
        for (const Project& p : testing::probe(main()).projects().all())
            if (p.name == name) return p;
        return std::nullopt;
    }
    // Asks the store itself, on its own thread, where project() and currentName() ask the work
    // area. Comparing the two tells a change that was stored from one that was only shown. The
    // order is the one the store lists projects in, and tests compare it as it stands.
    std::vector<std::string> storedNames() {
        return service.thread.run([&] {
            std::vector<std::string> names;
            for (const Project& p : projects(*service.store)) names.push_back(p.name);
            return names;
        });
    }
    std::optional<std::string> currentName() {
        return testing::probe(main()).projects().current
                   ? std::optional(testing::probe(main()).projects().current->name)
                   : std::nullopt;
    }
    // Takes a CREATE TRIGGER statement whose RAISE(ABORT, ...) makes the matching write fail. The
    // trigger stays in this area's database, so later writes of that kind fail too; a test
    // therefore adds it after its setup and its successful steps.
    void refuse(const std::string& trigger) {
        service.thread.run([&] { service.store->connection()->run(trigger); });
    }
    // A clip in the project at the path; the file itself is the test's.
    ClipID addClipAt(ProjectID project, const std::filesystem::path& path) {
        return service.thread.run([&] {
            return addClip(*service.store, project, path.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
        });
    }
};

// Builds the whole window controller instead of a CommandsArea, because the renaming takes place
// in the library, an area beside the work area.
TEST(ProjectCommands, NewProjectIsNamedForTodayBecomesCurrentAndOpensForRenamingInTheLibrary) {
    NoProjectInSettings none;
    testing::StudioOnThread service;
    MainWindowController controller(*service.link, std::nullopt);
    AreasViewController& areas = *controller.areas();
    MainViewController& main = areas.main;
    controller.window().resize(1400, 860);
    controller.window().show();
    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(main).projects().loaded; }));
    ProjectCommands* commands = nullptr;
    for (Responder* flow : testing::probe(main).responders())
        if (auto* found = dynamic_cast<ProjectCommands*>(flow)) commands = found;
    ASSERT_NE(commands, nullptr);
    // The day is pinned so that the name can't change when the test runs across midnight. The
    // expected name comes from the same naming rule and the user's calendar, so it isn't tied to
    // one locale's way of writing a date.
    const Date day = *parseISODate("2026-03-03T12:00:00Z");
    commands->today = [day] { return day; };
    const std::string expected = *ShootNaming::dateName({day}, day, UserCalendar::current());

    QAction item;
    ASSERT_TRUE(main.answers("newProject"));
    main.perform("newProject", item);

    ASSERT_TRUE(processEventsUntil([&] { return areas.library.list.renaming.has_value(); }))
        << "the library never started renaming";
    ASSERT_TRUE(testing::probe(main).projects().current);
    EXPECT_EQ(testing::probe(main).projects().current->name, expected);
    // Keeps the comparison above from passing because the naming rule itself gave nothing better
    // than a generic title.
    EXPECT_NE(expected, "New Project");
    EXPECT_EQ(areas.library.list.renaming, testing::probe(main).projects().current->id);
    EXPECT_EQ(areas.area(), Area::library);
    // An open cell editor is a descendant of its table, so finding a line edit below the table
    // shows that the row is really being edited, beyond what the renaming id claims.
    const auto* field = areas.library.list.tableView->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr) << "the name is open for editing in its row";
    EXPECT_EQ(field->text().toStdString(), expected);
    EXPECT_FALSE(testing::probe(main).projects().current->inSearch);
}

// Ctrl+Shift+N in the cull area, then the name typed and Return: the keys
// reach the new project's row, whether the library lists other projects or
// would show a lone project's page, and an index change that reloads the
// library halfway through the typing loses none of it.
TEST(ProjectCommands, ANewProjectIsNamedByTypingIntoItsRow) {
    testing::loadShippedKeymap();
    for (const int before : {0, 2}) {
        SCOPED_TRACE(before);
        NoProjectInSettings none;
        testing::StudioOnThread service;
        service.thread.run([&] {
            for (int n = 0; n < before; ++n) createProject(*service.store, "Shoot " + std::to_string(n), {}, true);
        });
        MainWindowController controller(*service.link, std::nullopt);
        AreasViewController& areas = *controller.areas();
        controller.window().resize(1400, 860);
        controller.window().show();
        ASSERT_TRUE(processEventsUntil([&] { return testing::probe(areas.main).projects().loaded; }));
        // Starting in the cull area makes the library found at the end the command's doing.
        ASSERT_EQ(areas.area(), Area::cull);

        // What the menu item Ctrl+Shift+N chooses asks of the work area.
        QAction item;
        areas.main.perform("newProject", item);
        ProjectListController& list = areas.library.list;
        ASSERT_TRUE(processEventsUntil([&] { return list.renaming.has_value(); }));
        const ProjectID made = *list.renaming;
        // What the new project set going has come back.
        for (int round = 0; round < 5; ++round) {
            // Each round waits for the studio's thread and then handles what came back here. One
            // round may not do, since handling an answer can send the studio further work.
            service.thread.run([] {});
            QApplication::processEvents();
        }
        // Asks for the focused widget afresh each time, because a reload may replace the editor
        // and a pointer kept across it could dangle. It gives null when the keys go to something
        // other than a line edit.
        const auto typedInto = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
        ASSERT_NE(typedInto(), nullptr) << "the keys go to no name field";
        EXPECT_TRUE(typedInto()->isVisible());
        // The name is typed in two halves around a reload. The result must be exactly "Quay", so
        // the proposed name has to be selected at the start for "Qu" to replace it, and the reload
        // may neither drop "Qu" nor select it, or "ay" would end up alone.
        QTest::keyClicks(typedInto(), "Qu");

        int reloads = 0;
        // The model's reset is the sign that the reload has reached the table. Without waiting for
        // it, the second half could be typed before the reload and the test would prove nothing.
        QObject::connect(list.tableView->model(), &QAbstractItemModel::modelReset, [&] { ++reloads; });
        StudioFanout::fire(service.link->fanout().index);
        ASSERT_TRUE(processEventsUntil([&] { return reloads > 0; }));
        ASSERT_NE(typedInto(), nullptr) << "the reload took the name field away";
        QTest::keyClicks(typedInto(), "ay");
        QTest::keyClick(typedInto(), Qt::Key_Return);
        // The id is compared along with the name, so a second project made under the typed name
        // would not pass for a rename.
        ASSERT_TRUE(processEventsUntil([&] {
            const std::optional<Project> current = testing::probe(areas.main).projects().current;
            return current && current->id == made && current->name == "Quay";
        })) << "the project is called "
            << (testing::probe(areas.main).projects().current ? testing::probe(areas.main).projects().current->name
                                                              : "");
        EXPECT_FALSE(list.renaming);
        // The Return that named it opens nothing: the list keeps the keys.
        for (int round = 0; round < 5; ++round) {
            // A wrongly opened project would change the area some turns later, so these rounds
            // give it the chance to do so before the area is checked.
            service.thread.run([] {});
            QApplication::processEvents();
        }
        EXPECT_EQ(areas.area(), Area::library);
        // A lone project shows its page in place of the list.
        if (list.tableView->isVisible()) {
            EXPECT_EQ(QApplication::focusWidget(), list.tableView);
        }
    }
}

TEST(ProjectCommands, DeletingAsksFirstAndTheNewestRemainingProjectBecomesCurrent) {
    struct Case {
        const char* name;
        std::vector<std::string> projects;
        std::string current;
        std::string deleted;
        std::optional<int> answer; // none: Return
        std::vector<std::string> left;
        std::optional<std::string> currentAfter;
    };
    // The answer 0 is the Delete button. With Day 2 current among three, deleting Day 1 leaves Day
    // 2 current, while deleting Day 2 leaves Day 1 and Day 3 and moves on to Day 3, made last.
    // Deleting the only project leaves no current one at all.
    const Case cases[] = {
        {"Return cancels", {"Day 1", "Day 2"}, "Day 1", "Day 1", std::nullopt, {"Day 1", "Day 2"}, "Day 1"},
        {"another project", {"Day 1", "Day 2", "Day 3"}, "Day 2", "Day 1", 0, {"Day 2", "Day 3"}, "Day 2"},
        {"the current one", {"Day 1", "Day 2", "Day 3"}, "Day 2", "Day 2", 0, {"Day 1", "Day 3"}, "Day 3"},
        {"the last one", {"Day 1"}, "Day 1", "Day 1", 0, {}, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CommandsArea area(test.projects);
        area.show();
        area.answer = test.answer;
        // The work area picks a current project by itself on its first load, so the case sets its
        // own. Its refresh is waited for here, or it could be taken for the delete's refresh
        // further down.
        ASSERT_TRUE(area.refreshedAfter(
            [&] { testing::probe(area.main()).projects().makeCurrent(*area.project(test.current)); }));

        const int before = area.refreshes;
        area.choose(test.deleted, "Delete Project…");
        // No waiting is needed: the alert hook is called before the menu item's trigger returns,
        // so the question is already recorded.
        ASSERT_EQ(area.questions.size(), 1U);
        const Alert& sheet = area.questions.front();
        EXPECT_EQ(sheet.message, "Delete “" + QString::fromStdString(test.deleted) + "”?");
        EXPECT_EQ(sheet.informative, "Its index, stacks, and selects go with it. The media files on disk are "
                                     "untouched. This can't be undone.");
        EXPECT_EQ(sheet.buttons, QStringList({"Delete", "Cancel"}));
        EXPECT_EQ(sheet.window, area.window.get()) << "a sheet on the window";
        // A cancelled delete gives no refresh to wait for. The fixed pause below then leaves time
        // for a delete that should not have happened to show.
        if (test.answer) {
            ASSERT_TRUE(processEventsUntil([&] { return area.refreshes > before; }));
        }
        settle(100);
        EXPECT_EQ(area.storedNames(), test.left);
        EXPECT_EQ(area.currentName(), test.currentAfter);
        EXPECT_EQ(testing::probe(area.main()).crumbButton()->text().toStdString(),
                  test.currentAfter.value_or("No project"));
    }
}

TEST(ProjectCommands, AFailedDeleteSaysWhyAndKeepsTheCurrentProject) {
    CommandsArea area({"Day 1", "Day 2"});
    area.show();
    area.answer = 0;
    ASSERT_TRUE(
        area.refreshedAfter([&] { testing::probe(area.main()).projects().makeCurrent(*area.project("Day 2")); }));
    // Added only after the current project has been set, and aimed at deletes of project rows, so
    // the setup isn't disturbed. The abort undoes the statement, which is why both projects are
    // still stored.
    area.refuse("CREATE TRIGGER refuse BEFORE DELETE ON project BEGIN SELECT RAISE(ABORT, 'disk is full'); END");

    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(area.refreshedAfter([&] { area.choose("Day 2", "Delete Project…"); }));
    EXPECT_EQ(area.storedNames(), std::vector<std::string>({"Day 1", "Day 2"}));
    EXPECT_EQ(area.currentName(), "Day 2");
    // RAISE(ABORT) fails with SQLite's constraint error, code 19, and the text given in the
    // trigger. The expected status goes through userMessage as well, so the test doesn't fix that
    // function's wording.
    EXPECT_EQ(area.status().toStdString(), userMessage(std::make_exception_ptr(SQLiteError(19, "disk is full"))));
    // Held for 8 seconds from the failure, so that a search ending meanwhile
    // leaves it.
    ASSERT_TRUE(testing::probe(area.main()).search()->statusHeldUntil());
    // The moment of the failure isn't known, only that it lies between asked and now, so the end
    // of the hold is checked from both sides. A failure 0.2 seconds after asked, for example,
    // holds until asked plus 8.2 seconds, which is between asked plus 8 and now plus 8.
    EXPECT_GE(*testing::probe(area.main()).search()->statusHeldUntil(), asked + std::chrono::seconds(8));
    EXPECT_LE(*testing::probe(area.main()).search()->statusHeldUntil(),
              std::chrono::steady_clock::now() + std::chrono::seconds(8));
}

TEST(ProjectCommands, RelabelSaysHowManyShotsOrWhyItFailed) {
    CommandsArea area({"Day 1"});
    area.show();
    const ProjectID day = area.project("Day 1")->id;
    area.service.thread.run([&] {
        StudioStore& store = *area.service.store;
        const ClipID clip = addClip(store, day, "/m/A001.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
        // Two shots, from 0 to 1 and from 1 to 2, are what the message has to count. The clip's
        // file is not written: the shots and their vectors are put into the store directly and the
        // clip is marked as indexed.
        replaceShots(store, clip,
                     {{{0, 1}, 0, std::vector<float>(StudioStore::vectorValues, 0.5f)},
                      {{1, 2}, 1, std::vector<float>(StudioStore::vectorValues, 0.5f)}});
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
    });

    // Forced: shots labelled with the vocabulary in force count too.
    for (int round = 0; round < 2; ++round) {
        // The second round ends in the same words as the first, so the status is emptied first.
        // Otherwise the wait below would end at once on the old message.
        area.main().showStatus({});
        const int refreshed = area.refreshes;
        area.choose("Day 1", "Relabel Shots");
        ASSERT_TRUE(processEventsUntil([&] { return !area.status().isEmpty(); }));
        EXPECT_EQ(area.status(), "relabeled 2 shots");
        // Still there after the refresh and search the changed labels bring.
        const int searched = area.answers.shown;
        // The refreshes were counted before the command, but the searches only once the message
        // was showing. The search waited for is therefore one whose answer came after the message
        // and could have overwritten it.
        ASSERT_TRUE(processEventsUntil([&] { return area.refreshes > refreshed && area.answers.shown > searched; }));
        EXPECT_EQ(area.status(), "relabeled 2 shots");
    }
    const auto timed =
        area.service.thread.run([&] { return recentTimings(*area.service.store, "refresh_attributes", 1); });
    // The newest timing of this job belongs to the second round, where the labels were already up
    // to date. Its detail shows that the run was forced, which the count of 2 alone would not
    // explain.
    ASSERT_EQ(timed.size(), 1U);
    EXPECT_EQ(timed[0].detail, "force");

    // Both adding and dropping labels are refused, so the relabel fails whichever of the two it
    // does first.
    area.refuse("CREATE TRIGGER refuse_add BEFORE INSERT ON shot_attr BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    area.refuse("CREATE TRIGGER refuse_drop BEFORE DELETE ON shot_attr BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    area.main().showStatus({});
    area.choose("Day 1", "Relabel Shots");
    ASSERT_TRUE(processEventsUntil([&] { return !area.status().isEmpty(); }));
    EXPECT_EQ(area.status().toStdString(), userMessage(std::make_exception_ptr(SQLiteError(19, "disk is full"))))
        << "not \"relabeled 0 shots\"";
}

TEST(ProjectCommands, AFolderThatCannotBeFollowedSaysWhy) {
    CommandsArea area({"Day 1"});
    area.show();
    testing::TempDir footage;
    // The folder really exists, so the message tells of the store's refusal and not of a missing
    // path.
    std::filesystem::create_directories(footage / "A001");
    area.refuse("CREATE TRIGGER refuse BEFORE INSERT ON project_folder BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    ASSERT_TRUE(area.refreshedAfter(
        [&] { area.commands().followFolder(area.project("Day 1")->id, (footage / "A001").string(), true); }));
    EXPECT_EQ(area.status().toStdString(), userMessage(std::make_exception_ptr(SQLiteError(19, "disk is full"))));
}

TEST(ProjectCommands, MergingTheCurrentProjectAwaySwitchesToTheTargetAndAnUpdateCountsItsClips) {
    CommandsArea area({"Day 1", "Day 2"});
    area.show();
    ASSERT_TRUE(
        area.refreshedAfter([&] { testing::probe(area.main()).projects().makeCurrent(*area.project("Day 1")); }));

    // The title is the target's name: the menu of the project being merged away lists the others,
    // and choose() looks in submenus as well.
    area.choose("Day 1", "Day 2");
    ASSERT_TRUE(processEventsUntil([&] { return area.status() == "merged into Day 2"; }));
    EXPECT_EQ(area.currentName(), "Day 2");
    EXPECT_EQ(area.storedNames(), std::vector<std::string>({"Day 2"})) << "left without clips, it goes";

    // A project never copied from a package brings in nothing.
    area.commands().updateFromPackage(area.project("Day 2")->id);
    EXPECT_TRUE(processEventsUntil([&] { return area.status() == "added 0 clips"; }));
}

TEST(ProjectCommands, ReindexAsksFirstAndTellsOnlyOfClipsAnIndexerKeptBusy) {
    struct Case {
        const char* name;
        std::optional<int> answer;
        int busy;
        QString status;
    };
    const Case cases[] = {
        {"Return cancels", std::nullopt, 2, ""},
        {"two busy", 0, 2, "reindex: 40 queued, 2 still indexing, run it again for those"},
        {"none busy", 0, 0, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CommandsArea area({"Day 1"});
        area.show();
        area.answer = test.answer;
        const ProjectID day = area.project("Day 1")->id;
        std::vector<ClipID> clips;
        // With two busy clips there are 42 in all. The first two are claimed below, which leaves
        // the 40 that the message reports as queued and the 2 it reports as still indexing.
        for (int index = 0; index < 40 + test.busy; ++index)
            clips.push_back(area.addClipAt(day, area.service.dir / ("clip" + std::to_string(index) + ".mov")));
        area.service.thread.run([&] {
            // The claim names a different process as its holder and carries the present time, so
            // the clip counts as being worked on elsewhere and the reindex passes over it.
            for (int index = 0; index < test.busy; ++index)
                claimClip(*area.service.store, clips[std::size_t(index)], IndexerID{"another process", 4242},
                          Date::now());
        });
        // Timings up to this one are left out, so ran() counts just the reindexing that the choice
        // below sets off.
        const std::int64_t mark = area.service.thread.run([&] { return lastTimingID(*area.service.store); });

        area.choose("Day 1", "Reindex…");
        ASSERT_EQ(area.questions.size(), 1U);
        EXPECT_EQ(area.questions[0].message, "Reindex “Day 1”?");
        EXPECT_EQ(area.questions[0].informative,
                  "Shots are detected again from scratch. Selects in this project's stacks will be lost.");
        EXPECT_EQ(area.questions[0].buttons, QStringList({"Reindex", "Cancel"}));
        // The timing is polled in place of the status, because a reindex that meets no busy clip
        // ends without a message and leaves nothing on screen to wait for.
        const auto ran = [&] {
            return area.service.thread.run([&] { return timingsAfter(*area.service.store, mark, {"reindex"}); });
        };
        if (test.answer) {
            ASSERT_TRUE(processEventsUntil([&] { return ran().size() == 1; }));
        }
        settle(200);
        // Checked again after the pause, so that a cancelled question that reindexed late, or a
        // confirmed one that ran twice, would be seen.
        EXPECT_EQ(ran().size(), test.answer ? 1U : 0U);
        EXPECT_EQ(area.status(), test.status);
    }
}

TEST(ProjectCommands, RelinkNamesTheOfflineFoldersAndTellsWhatTheChosenOnesGaveBack) {
    CommandsArea area({"Day 1"});
    area.show();
    const ProjectID day = area.project("Day 1")->id;
    testing::TempDir drive;
    // Clips whose files are gone, most of them in A001.
    const char* offline[] = {"A001/1.mov", "A001/2.mov", "A001/3.mov", "B001/1.mov", "B001/2.mov", "C001/1.mov"};
    // The paths are stored without any file being written, which is what makes these clips
    // offline.
    for (const char* clip : offline) area.addClipAt(day, drive / clip);
    std::vector<QString> titles;
    // Returning nothing stands for a cancelled panel. The panel must allow several folders and no
    // files, since the clips are spread over three folders.
    PanelAnswers panels([&](const FilePanel& panel) -> std::optional<QStringList> {
        titles.push_back(panel.title);
        EXPECT_TRUE(panel.folders && !panel.files && panel.multiple);
        return std::nullopt;
    });
    area.perform("relinkMedia");
    ASSERT_TRUE(processEventsUntil([&] { return panels.asked.size() == 1; }));
    // A001 is named because it holds three of the six missing clips, against two in B001 and one
    // in C001. Those two are the "2 other folders".
    EXPECT_EQ(titles.back(), "Choose " + QString::fromStdString((drive / "A001").string()) +
                                 " and 2 other folders to give Tarnix access again.");
    // The panel opens in the folder above all three, so that each of them can be chosen from
    // there.
    EXPECT_EQ(panels.asked.back().directory, QString::fromStdString(drive.path().string()));
    EXPECT_EQ(panels.asked.back().window, nullptr) << "modal to the application";
    settle(100);
    EXPECT_EQ(area.status(), "") << "cancelled: no message";
}

TEST(ProjectCommands, RelinkSumsTheChosenFoldersAndTellsFoundFromReadable) {
    struct Case {
        const char* name;
        std::vector<std::string> readable; // files written in the folders
        std::vector<std::string> chosen;
        bool soundLeft; // A001/1.mov's sound is still to be heard
        QString status;
    };
    // The last two cases differ in the folder, as neither has a file to read. A001 is where a clip
    // is known to be, so the message speaks of access, whereas Elsewhere matches no clip's path
    // and is told as holding no footage. In the second case Elsewhere adds nothing to the sum, and
    // the single clip also checks the singular.
    const Case cases[] = {
        {"two folders summed", {"A001/1.mov", "B001/1.mov"}, {"A001", "B001"}, false, "relinked 2 clips"},
        {"one", {"A001/1.mov"}, {"A001", "Elsewhere"}, false, "relinked 1 clip"},
        {"one with work left", {"A001/1.mov"}, {"A001"}, true, "relinked 1 clip \u00B7 1 to index"},
        {"found but unreadable",
         {},
         {"A001"},
         false,
         "this computer didn't grant access to that folder: choose the folder itself, not its parent"},
        {"nothing there", {}, {"Elsewhere"}, false, "no footage from this studio is in that folder"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CommandsArea area({"Day 1"});
        area.show();
        const ProjectID day = area.project("Day 1")->id;
        testing::TempDir drive;
        // Indexed before their files moved: relinked, they have nothing left
        // to index, and what the relink found stays to be read.
        for (const char* clip : {"A001/1.mov", "B001/1.mov"}) {
            const ClipID id = area.addClipAt(day, drive / clip);
            // Just A001/1.mov can be left unheard, and only in the case with soundLeft, which
            // accounts for the "1 to index" there. The comparison goes through std::string because
            // two char pointers would be compared by address.
            const bool heard = !test.soundLeft || clip != std::string("A001/1.mov");
            area.service.thread.run([&] {
                setIndexState(*area.service.store, id, IndexState::indexed, std::nullopt);
                if (heard) setAudioState(*area.service.store, id, IndexState::indexed, std::nullopt);
            });
        }
        // Writing a file at a clip's stored path brings that clip back. Its content is no movie,
        // which is enough here because the clips are already marked as indexed.
        for (const std::string& file : test.readable) {
            std::filesystem::create_directories((drive / file).parent_path());
            std::ofstream(drive / file) << "not really a movie";
        }
        QStringList chosen;
        // The chosen folders are created even when no file goes into them, so an empty result
        // comes from their contents and not from a folder that doesn't exist.
        for (const std::string& folder : test.chosen) {
            std::filesystem::create_directories(drive / folder);
            chosen << QString::fromStdString((drive / folder).string());
        }
        PanelAnswers panels([&](const FilePanel&) { return std::optional<QStringList>(chosen); });
        area.perform("relinkMedia");
        // Counted before the waiting starts, so the search waited for below may end before or
        // after the message appears. Either way the message has to be standing at the end.
        const int searched = area.answers.shown;
        EXPECT_TRUE(processEventsUntil([&] { return area.status() == test.status; })) << area.status().toStdString();
        // The search run after it leaves it to be read.
        ASSERT_TRUE(processEventsUntil([&] { return area.answers.shown > searched; }));
        EXPECT_EQ(area.status(), test.status);
    }
}

TEST(ProjectCommands, PublishingOverAnothersPackageAsksAndPublishesAgainReplacingIt) {
    struct Case {
        const char* name;
        int answer;
        QString status;
        bool replaced;
    };
    for (const Case& test : {Case{"publish over it", 0, "published Day 1", true}, Case{"cancel", 1, "", false}}) {
        SCOPED_TRACE(test.name);
        CommandsArea area({"Day 1"});
        area.show();
        area.answer = test.answer;
        testing::TempDir footage;
        // The package lies in the footage folder under the project's own name, just where
        // publishing to that folder would write. Its manifest names Ana as the publisher, and that
        // name comes back in the question.
        const std::filesystem::path package = footage / "Day 1.tarnixproject";
        std::filesystem::create_directories(package);
        std::ofstream(package / ProjectPackage::manifestName)
            << ProjectPackage::manifestText({"Ana", "Studio-PC", *parseISODate("2026-03-01T10:00:00Z"), 0, "Day 1"});
        bool facesOffAtFirst = false;
        // The checkbox is read and then ticked while the panel is being answered, since that is
        // when the panel and its accessory are at hand. If the accessory is missing or is some
        // other widget, the cast gives null, facesOffAtFirst stays false and the check further
        // down fails.
        PanelAnswers panels([&](const FilePanel& panel) {
            auto* faces = qobject_cast<QCheckBox*>(panel.accessory.data());
            facesOffAtFirst = faces != nullptr && faces->text() == "Include faces and names" && !faces->isChecked();
            if (faces != nullptr) faces->setChecked(true);
            return std::optional<QStringList>(QStringList{QString::fromStdString(footage.path().string())});
        });

        area.choose("Day 1", "Publish…");
        // Waits for the question and not for the panel: the question comes second, once a folder
        // has been chosen and the package in it has been noticed, so by then both can be examined.
        ASSERT_TRUE(processEventsUntil([&] { return !area.questions.empty(); }));
        ASSERT_EQ(panels.asked.size(), 1U);
        const FilePanel& asked = panels.asked.front();
        EXPECT_EQ(asked.title, "Choose Day 1's footage folder.");
        EXPECT_EQ(asked.prompt, "Publish");
        EXPECT_EQ(asked.directory, FilePanel::startFolder(FilePanel{})) << "no folders: where panels start";
        EXPECT_EQ(asked.window, area.window.get());
        EXPECT_TRUE(facesOffAtFirst);
        const Alert& question = area.questions.front();
        EXPECT_EQ(question.message, "Ana published this project. Publish over it?");
        EXPECT_EQ(question.informative, "From Studio-PC.");
        EXPECT_EQ(question.buttons, QStringList({"Publish Over It", "Cancel"}));

        // Cancelling leaves the status empty and gives nothing to wait for. The pause after this
        // also leaves room for a second question, which the count at the end would catch.
        if (test.replaced) {
            ASSERT_TRUE(processEventsUntil([&] { return area.status() == test.status; }));
        }
        settle(200);
        EXPECT_EQ(area.status(), test.status);
        // Read back from the disk, since the status alone doesn't prove what was written. Ana
        // still being the publisher means that the package was left as it was.
        const auto manifest = ProjectPackage::manifest(package);
        ASSERT_TRUE(manifest);
        EXPECT_EQ(manifest->publisher == "Ana", !test.replaced);
        EXPECT_EQ(area.questions.size(), 1U) << "asked once";
    }
}

TEST(ProjectCommands, PublishingAProjectNoLongerThereDoesNothing) {
    CommandsArea area({"Day 1"});
    area.show();
    // Should a panel come up after all, it is recorded and cancelled, so the test fails on the
    // check below.
    PanelAnswers panels([](const FilePanel&) { return std::nullopt; });
    // Called directly, because an id that no project has offers no menu to choose from.
    area.commands().publishProject(ProjectID{999});
    settle(200);
    EXPECT_TRUE(panels.asked.empty());
}

TEST(ProjectCommands, FindPutsTheKeysInTheQueryFieldWithItsTextChosen) {
    CommandsArea area;
    area.show();
    QueryField& field = *testing::probe(area.main()).queryField();
    field.setText("interview wide");
    // The keys are moved to the grid first, so that finding them in the query field afterwards is
    // the command's doing.
    testing::probe(area.main()).grid()->setFocus();
    area.perform("focusSearch");
    EXPECT_TRUE(field.textView->hasFocus());
    EXPECT_EQ(field.textView->textCursor().selectedText(), "interview wide");
}

TEST(ProjectCommands, RevealShowsTheStackSelectsFileOrSaysItIsOffline) {
    struct Case {
        const char* name;
        bool written;
        bool selected;
        QString status;
    };
    for (const Case& test : {Case{"there", true, true, ""}, Case{"gone", false, true, "A001.mov is offline"},
                             Case{"nothing selected", true, false, ""}}) {
        SCOPED_TRACE(test.name);
        CommandsArea area({"Day 1"});
        // File, clip and stack are all made before show(), so the drawer finds them on its first
        // load. In the "gone" case the path is stored but the file is never written.
        const std::filesystem::path file = area.service.dir / "A001.mov";
        if (test.written) std::ofstream(file) << "not really a movie";
        area.service.thread.run([&] {
            StudioStore& store = *area.service.store;
            const ProjectID day = projects(store).front().id;
            const ClipID clip = addClip(store, day, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
            const ShotID shot =
                replaceShots(store, clip, {{{0, 2}, 1, std::vector<float>(StudioStore::vectorValues, 0.5f)}})
                    .front()
                    .id;
            insertRange(store, insertStack(store, day, "Selects", std::nullopt).id, shot, {0, 1}, std::nullopt,
                        std::nullopt, std::nullopt);
        });
        area.show();
        DrawerController& drawer = *testing::probe(area.main()).drawer();
        // The drawer fills some turns after the first refresh, and selecting item 0 needs the item
        // to be there.
        ASSERT_TRUE(processEventsUntil([&] { return drawer.state.items().size() == 1; }));
        // The drawer is opened and the stack given the focus so that the command acts on the
        // stack's selection; with the drawer closed, the stack shows no blocks and its keys are
        // the grid's.
        testing::probe(area.main()).drawerPane().setExpanded(true);
        area.main().setFocus(MainViewController::Focus::stack);
        drawer.select(test.selected ? std::optional<int>(0) : std::nullopt);
        QStringList revealed;
        // Stands between the command and the system's file manager, so no window opens. It holds
        // references to locals of this loop and is therefore removed before the round ends, or a
        // later call would write to a list that is gone.
        FileManager::hook = [&](const QStringList& paths) {
            revealed = paths;
            return true;
        };
        area.perform("revealInFinder");
        settle(300);
        FileManager::hook = nullptr;
        EXPECT_EQ(area.status(), test.status);
        // Only a file that exists and is selected gets revealed. A missing one gives the offline
        // message instead, and with nothing selected the command stays silent.
        EXPECT_EQ(revealed,
                  test.written && test.selected ? QStringList{QString::fromStdString(file.string())} : QStringList{});
    }
}

// The pointer over the middle of the view.
void pointAt(const QWidget& view) { QCursor::setPos(view.mapToGlobal(view.rect().center())); }

TEST(FillTheWindow, ThePanelUnderThePointerFillsItAndPressingAgainRestores) {
    CommandsArea area;
    area.show();
    MainViewController& main = area.main();
    DrawerController& drawer = *testing::probe(main).drawer();
    ASSERT_FALSE(drawer.state.isExpanded());
    // Kept to show that restoring brings back the shut height as well as the shut state.
    const int shutHeight = drawer.heights.drawer;

    pointAt(*testing::probe(main).drawerView());
    area.perform("toggleMaximized");
    EXPECT_EQ(testing::probe(main).maximize().panel, MainViewController::Panel::drawer);
    EXPECT_TRUE(drawer.state.isExpanded());
    // The height comes from the window's frame, title bar included, less 150: a frame 800 high
    // gives a drawer of 650.
    EXPECT_EQ(drawer.heights.drawer, area.window->frameGeometry().height() - 150);
    // The height is settled during the command, but the widget takes it when the layout next runs,
    // so events are handled before it is measured.
    QApplication::processEvents();
    EXPECT_EQ(testing::probe(main).drawerView()->height(), drawer.heights.drawer);
    EXPECT_TRUE(testing::probe(main).split()->isHidden());
    // Only the ends of the hint are checked, because the key named between them depends on the
    // keymap.
    EXPECT_TRUE(area.status().startsWith("press ")) << area.status().toStdString();
    EXPECT_TRUE(area.status().endsWith(" to restore"));
    // A reload of the lanes, as any change of the stacks brings, keeps it.
    drawer.refreshBlocks();
    EXPECT_EQ(drawer.heights.drawer, area.window->frameGeometry().height() - 150);

    area.perform("toggleMaximized");
    // The same command undoes itself: no panel is left recorded as filling the window, the split
    // is back, and the hint goes because it is still the status showing.
    EXPECT_EQ(testing::probe(main).maximize().panel, std::nullopt);
    EXPECT_FALSE(drawer.state.isExpanded());
    EXPECT_EQ(drawer.heights.drawer, shutHeight);
    EXPECT_FALSE(testing::probe(main).split()->isHidden());
    EXPECT_EQ(area.status(), "");

    // An open drawer goes back to its height; another status stays.
    testing::probe(main).drawerPane().setExpanded(true);
    const int openHeight = drawer.heights.drawer;
    testing::probe(main).maximize().toggle();
    // Another message replaces the hint while the panel fills the window. Restoring may clear its
    // own hint but not this one, so the message must still be there at the end.
    main.showStatus("published Day 1");
    testing::probe(main).maximize().toggle();
    EXPECT_TRUE(drawer.state.isExpanded());
    EXPECT_EQ(drawer.heights.drawer, openHeight);
    EXPECT_EQ(area.status(), "published Day 1");
}

TEST(FillTheWindow, TheGridOrViewerFillItWithTheDrawerShutAndTheFocusDecidesOverNothing) {
    using Panel = MainViewController::Panel;
    struct Case {
        const char* name;
        // A function and not a widget, because each case builds its own work area long after this
        // table is made.
        std::function<const QWidget*(MainViewController&)> under; // none: outside the window
        MainViewController::Focus focus;
        Panel fills;
    };
    // In the first two cases the focus lies on a different panel from the pointer, which proves
    // that the pointer decides. With the pointer outside, the focus decides: the stack gives the
    // drawer, but the viewer gives the grid and not the viewer.
    const Case cases[] = {
        {"grid", [](MainViewController& m) { return testing::probe(m).browseBox(); }, MainViewController::Focus::stack,
         Panel::grid},
        {"viewer", [](MainViewController& m) { return testing::probe(m).viewerView(); },
         MainViewController::Focus::grid, Panel::viewer},
        {"nothing, stack keys", nullptr, MainViewController::Focus::stack, Panel::drawer},
        {"nothing, viewer keys", nullptr, MainViewController::Focus::viewer, Panel::grid},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CommandsArea area;
        area.show();
        MainViewController& main = area.main();
        // Opened in every case, so that both its shutting under the grid or viewer and its coming
        // back on restoring can be seen.
        testing::probe(main).drawerPane().setExpanded(true);
        main.setFocus(test.focus);
        if (test.under)
            pointAt(*test.under(main));
        else
            QCursor::setPos(area.window->geometry().bottomRight() + QPoint(200, 200));
        testing::probe(main).maximize().toggle();
        ASSERT_EQ(testing::probe(main).maximize().panel, test.fills);
        // Filling with the grid or the viewer hides the other of the two. The drawer hides the
        // split that holds them, which the test above covers, so that case is left out here.
        if (test.fills != Panel::drawer) {
            EXPECT_FALSE(testing::probe(main).drawer()->state.isExpanded()) << "the drawer shuts";
            EXPECT_EQ(testing::probe(main).viewerView()->isHidden(), test.fills == Panel::grid);
            EXPECT_EQ(testing::probe(main).browseBox()->isHidden(), test.fills == Panel::viewer);
        }
        // The second toggle must undo whatever the first hid, whichever panel filled the window,
        // so the checks after it are the same for all four cases.
        testing::probe(main).maximize().toggle();
        EXPECT_TRUE(testing::probe(main).drawer()->state.isExpanded());
        EXPECT_FALSE(testing::probe(main).viewerView()->isHidden());
        EXPECT_FALSE(testing::probe(main).browseBox()->isHidden());
    }
}

} // namespace
} // namespace tarnix
