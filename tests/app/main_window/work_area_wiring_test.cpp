/*
 * Drives the main window's work area through its real widgets over a studio with a store, and
 * checks what the window shows and stores as projects, search scope, focus, drawer and viewer
 * change. Store calls go through service.thread.run to the studio's thread, while widgets are
 * touched on the test's own; tests therefore pump events, with processEventsUntil for something
 * that must happen and settle for something that must not. WorkArea wraps a single controller and
 * counts its refreshes and searches, StackedArea adds a filled stack, and the tests about two
 * windows or the story area build MainWindowController instead. The "currentProject" default and
 * the shared keymap outlive a test, so RememberedProject clears the one and the test that unbinds
 * a chord resets the other.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/areas_view_controller.h"
#include "app/drawer/drawer_controller.h"
#include "app/drawer/stack_progress_view.h"
#include "app/keys/keymap_center.h"
#include "app/kit/chip.h"
#include "app/kit/hairline_split_view.h"
#include "app/kit/status_line.h"
#include "app/kit/theme.h"
#include "app/kit/typed_children.h"
#include "app/kit/user_defaults.h"
#include "app/library/elsewhere_row.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window_controller.h"
#include "app/search/completion_flow.h"
#include "app/search/completion_list.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_flow.h"
#include "app/search/search_host.h"
#include "app/settings/telemetry_views.h"
#include "app/studio_on_thread.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_host.h"
#include "store/clips.h"
#include "store/connection.h"
#include "store/focus.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "store/telemetry.h"
#include "store/usage.h"
#include "support/patience.h"
#include "support/scoped_variable.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

// The chords come from the presets the application ships, so that a test
// can take one away.
class ShippedKeymap final : public ::testing::Environment {
public:
    // The variable is set only while SetUp runs, so the shared center is called for here, with its
    // result dropped: a first call from inside a test would come after the variable has gone back.
    void SetUp() override {
        const testing::ScopedVariable resources("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES);
        KeymapCenter::shared();
    }
};

// Registration is the point of this variable: its initializer runs before main, so the environment
// is in place when the tests start. GoogleTest owns the object from then on and deletes it, so
// nothing here may.
const auto* const shippedKeymap = ::testing::AddGlobalTestEnvironment(new ShippedKeymap);

using testing::settle;

// Leaves no "currentProject" default behind for the next test.
struct RememberedProject {
    // Without an id this clears the default, so a value left from before cannot steer a first
    // load. With one it plants the raw id as a qlonglong. Either way it has to be built before the
    // load that is meant to see it.
    explicit RememberedProject(std::optional<ProjectID> id = std::nullopt) {
        if (id)
            userDefaults()->setValue("currentProject", qlonglong(id->raw));
        else
            userDefaults()->remove("currentProject");
    }
    // Removes the value instead of restoring an earlier one, so two of these alive at once, such
    // as the one inside WorkArea and one beside it, leave nothing behind whichever goes first.
    ~RememberedProject() { userDefaults()->remove("currentProject"); }
};

// An empty answer means either no chip in the row or a chip without text. Tests that need to tell
// the two apart ask childOfType for nullptr themselves.
QString chipText(const QWidget& row) {
    const Chip* chip = childOfType<Chip>(row);
    return chip != nullptr ? chip->text->text() : QString();
}

// Reduces the project to its id, so comparisons hold even when other fields of the two copies,
// such as a time of opening, differ.
std::optional<ProjectID> currentID(const MainViewController& main) {
    const std::optional<Project> current = main.currentProject();
    return current ? std::optional<ProjectID>(current->id) : std::nullopt;
}

// One shot of one second in the project, with a clip of its own.
ShotID addShot(testing::StudioOnThread& service, ProjectID project, const std::string& name) {
    // Both writes happen in one job on the studio's thread, the one that uses the store. The path
    // is only joined from the studio's directory and the name; no media file is written here.
    return service.thread.run([&] {
        StudioStore& store = *service.store;
        const ClipID clip =
            addClip(store, project, (service.dir / name).string(), std::nullopt, MediaKind::video, std::nullopt)->id;
        // The vector must have vectorValues entries. Setting just the first to 1 gives it length
        // one, where all zeros would have no direction to compare.
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[0] = 1;
        // The clip gets exactly one shot, from 0 to 1 second, so front() is that shot.
        return replaceShots(store, clip, {{{0, 1}, 0.5, vector}}).front().id;
    });
}

// A work area standing alone over a real studio, counting its refreshes
// (each ends in onProjectsChanged) and the searches it asks for.
struct WorkArea {
    // Declared first on purpose: members are built in order and destroyed in reverse, so the
    // default is cleared before the constructor body makes the controller and cleared again after
    // the studio has gone.
    RememberedProject none;
    testing::StudioOnThread service;
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    // Owned by the window from setCentralWidget on, as Qt defines it. The pointer dangles once the
    // window is reset, so main() must not be called after that.
    MainViewController* owned = nullptr;
    int refreshes = 0;
    std::vector<std::chrono::steady_clock::time_point> refreshedAt;
    // Shared with the search command installed below, which keeps a copy of the pointer, so
    // counting stays valid for as long as the command lives, even past this struct.
    std::shared_ptr<int> searches = std::make_shared<int>(0);
    // Every title and subtitle reported, oldest first; back() is what the window shows now.
    std::vector<std::pair<QString, QString>> titles;

    // The projects are made before the window reads them.
    explicit WorkArea(std::function<void(StudioStore&)> make = {}) {
        if (make) service.thread.run([&] { make(*service.store); });
        owned = new MainViewController(*service.link);
        window->setCentralWidget(owned);
        // Set before the window is shown and before events are pumped, so the first refresh is
        // counted. show() depends on that, since it waits for the count to reach 1.
        main().setOnProjectsChanged([this] {
            ++refreshes;
            refreshedAt.push_back(std::chrono::steady_clock::now());
        });
        main().setOnTitle(
            [this](const QString& title, const QString& subtitle) { titles.emplace_back(title, subtitle); });
        // Wraps the search command instead of replacing it: the capture fetches the current
        // command before setCommand runs, and each call is counted and then passed on, so searches
        // still give real answers.
        testing::probe(main()).search()->setCommand(
            [count = searches, real = testing::probe(main()).search()->command()](Studio& studio,
                                                                                  const SearchRequest& ask) {
                ++*count;
                return real(studio, ask);
            });
    }
    // The window goes first and takes the controller with it while the studio still exists. The
    // empty job then makes this thread wait for the studio's thread once more before the members,
    // the service among them, are destroyed.
    ~WorkArea() {
        window.reset();
        service.thread.run([] {});
    }

    MainViewController& main() { return *owned; }

    // Shows and activates the window, since keyboard focus needs an active one, and returns once
    // the first refresh has applied. Another refresh may still be due from an index change of the
    // load, so tests that compare counts settle first.
    void show() {
        window->resize(1200, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(processEventsUntil([&] { return refreshes >= 1; })) << "the first load never refreshed";
    }

    // Waits for the refresh after `before` to apply.
    bool refreshedSince(int before) {
        // The comparison is strict, so `before` has to be read ahead of the call that triggers the
        // refresh. Read afterwards, it could already include that refresh, and the wait would run
        // out.
        return processEventsUntil([&] { return refreshes > before; });
    }

    // Writes to the store alone, past the window. A test that wants the window to show the project
    // asks for projects().refresh() afterwards.
    Project create(const std::string& name, bool inSearch = false) {
        return service.thread.run([&] { return createProject(*service.store, name, {}, inSearch); });
    }
};

// Both windows hang on one service link, so a switch made in the first reaches the second through
// the studio's fanout. The test checks that the second follows without sending the switch back,
// and that the notice belongs to the window made first.
TEST(WorkAreaProjects, TwoWindowsFollowOneProjectAndOnlyTheOldestShowsTheNotice) {
    RememberedProject none;
    testing::StudioOnThread service;
    const Project alpha = service.thread.run([&] { return createProject(*service.store, "Alpha", {}, true); });
    const Project beta = service.thread.run([&] { return createProject(*service.store, "Beta", {}, true); });
    MainWindowController first(*service.link, std::nullopt);
    MainWindowController second(*service.link, std::nullopt);
    MainViewController& one = first.areas()->main;
    MainViewController& two = second.areas()->main;
    first.window().show();
    ASSERT_TRUE(processEventsUntil([&] { return currentID(one) == beta.id; })) << "the last made is the newest";
    second.window().show();
    ASSERT_TRUE(processEventsUntil([&] { return currentID(two) == beta.id; }));
    // The index changes of the loads have had their refreshes.
    settle(800);
    // Takes the newest timing id as a starting mark. Only set_current_project entries after it are
    // read below, so what the two loads recorded does not enter the count of 2.
    const std::int64_t mark = service.thread.run([&] { return lastTimingID(*service.store); });

    testing::probe(one).projects().makeCurrent(alpha);
    ASSERT_TRUE(processEventsUntil([&] { return currentID(two) == alpha.id; }));
    EXPECT_TRUE(processEventsUntil([&] { return second.projectTitle().first == "Alpha"; }));
    // A fixed wait, because an echo is something that must not happen: waiting for the second
    // window alone would end before a third call could be recorded.
    settle(800);
    EXPECT_EQ(currentID(one), alpha.id);
    const auto sent = service.thread.run([&] { return timingsAfter(*service.store, mark, {"set_current_project"}); });
    EXPECT_EQ(sent.size(), 2U) << "one from each window, no echo";

    // Another window having none leaves both as they are.
    service.link->fanout().announceProject(std::nullopt, nullptr);
    settle(200);
    EXPECT_EQ(currentID(one), alpha.id);
    EXPECT_EQ(currentID(two), alpha.id);

    // The fire reaches both windows, yet only the older one may answer. isHidden() tells whether
    // the notice itself was hidden, whatever its parents do, so it works for both windows alike.
    service.link->fanout().fireTelemetry();
    ASSERT_TRUE(processEventsUntil([&] { return !testing::probe(one).telemetryNotice()->isHidden(); }));
    EXPECT_TRUE(testing::probe(two).telemetryNotice()->isHidden());
    // Answered: the studio remembers that it was shown.
    testing::probe(one).telemetryNotice()->finish();
    service.thread.run([&] { setTelemetry(*service.store, true, false); });
    service.link->fanout().fireTelemetry();
    settle(300);
    EXPECT_TRUE(testing::probe(one).telemetryNotice()->isHidden());
    EXPECT_TRUE(testing::probe(two).telemetryNotice()->isHidden());
}

// The usage notice comes due while the pointer rests on the results: it
// waits there, so the grid does not move under the pointer, and comes up
// once the pointer leaves the results.
TEST(WorkAreaProjects, TheUsageNoticeWaitsUntilThePointerLeavesTheResults) {
    WorkArea area;
    area.show();
    MainViewController& main = area.main();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area.window.get(), testing::patienceMs));
    QTest::mouseMove(testing::probe(main).split(), testing::probe(main).split()->rect().center());
    // underMouse() turns true only when the pointer's move has been delivered. Firing before that
    // could bring the notice up at once, as if the pointer were elsewhere.
    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(main).split()->underMouse(); }));
    // Kept to prove that the results do not shift by a pixel while the notice is held back.
    const QRect before = testing::probe(main).split()->geometry();

    area.service.link->fanout().fireTelemetry();
    settle(300);
    EXPECT_TRUE(testing::probe(main).telemetryNotice()->isHidden());
    EXPECT_EQ(testing::probe(main).split()->geometry(), before);

    // The query field lies outside the split, so moving there is what releases the waiting notice;
    // no second telemetry change is fired.
    QTest::mouseMove(testing::probe(main).queryField(), testing::probe(main).queryField()->rect().center());
    ASSERT_TRUE(processEventsUntil([&] { return !testing::probe(main).telemetryNotice()->isHidden(); }));
    EXPECT_EQ(testing::probe(main).telemetryNotice()->parentWidget(), testing::probe(main).split()->parentWidget())
        << "in the column, over the results";
    // The notice can be visible before the column's layout has placed it, so its position is
    // waited for: its bottom edge has to end up above the top of the results.
    EXPECT_TRUE(processEventsUntil([&] {
        return testing::probe(main).telemetryNotice()->geometry().bottom() < testing::probe(main).split()->y();
    }));
}

// Walks the title row through three states: no project, where the count stays empty and a hint
// takes the scope's place; a project with one shot, which gives "1 shots"; and a count that fails,
// which gives "0 shots".
TEST(WorkAreaProjects, TheTitleRowTellsTheProjectAndTheShotsInScope) {
    WorkArea area;
    area.show();
    MainViewController& main = area.main();
    EXPECT_EQ(testing::probe(main).crumbButton()->text(), "No project");
    EXPECT_EQ(testing::probe(main).scopeLabel()->text(), "add media to start (Ctrl+O)");
    EXPECT_EQ(testing::probe(main).shotCountLabel()->text(), "");
    EXPECT_EQ(area.titles.back(), std::make_pair(QString(), QString()));
    EXPECT_EQ(childOfType<Chip>(*testing::probe(main).targetChip()), nullptr);
    EXPECT_EQ(testing::probe(main).drawer()->state.project(), std::nullopt);

    const Project shoot = area.create("Shoot", true);
    addShot(area.service, shoot.id, "A001.mov");
    // The project and its shot were written straight to the store, so the refresh is asked for by
    // hand, with the count noted first for refreshedSince.
    int before = area.refreshes;
    testing::probe(main).projects().refresh();
    ASSERT_TRUE(area.refreshedSince(before));
    EXPECT_EQ(testing::probe(main).shotCountLabel()->text(), "1 shots");
    EXPECT_EQ(testing::probe(main).scopeLabel()->text(), "");
    EXPECT_EQ(area.titles.back().second, "1 shots");

    // Replaces only the counter with one that throws. The error has to stay inside the count: the
    // label falls back to 0 while the project list from the same refresh still arrives with its
    // one entry.
    testing::probe(main).searchScope().shotCounter = [](Studio&, const SearchScope&) -> std::int64_t {
        throw std::runtime_error("no count");
    };
    before = area.refreshes;
    testing::probe(main).projects().refresh();
    ASSERT_TRUE(area.refreshedSince(before));
    EXPECT_EQ(testing::probe(main).shotCountLabel()->text(), "0 shots");
    EXPECT_EQ(testing::probe(main).projects().all().size(), 1U) << "the rest of the refresh still applies";
}

TEST(WorkAreaProjects, ABurstOfIndexChangesCostsOneRefreshHalfASecondAfterTheLast) {
    WorkArea area;
    area.show();
    // Lets the refresh that follows the load's own index change go by. It would otherwise land
    // inside the burst and spoil the count.
    settle(700);
    const int before = area.refreshes;
    std::chrono::steady_clock::time_point last;
    // Ten changes 30 ms apart span about 300 ms, less than the half second of waiting, so each
    // arrives while the wait from the one before is still running and has to start it anew.
    for (int change = 0; change < 10; ++change) {
        StudioFanout::fire(area.service.link->fanout().index);
        last = std::chrono::steady_clock::now();
        settle(30);
    }
    // Longer than twice the wait, so that a second, unwanted refresh would have time to show up in
    // the count.
    settle(1200);
    ASSERT_EQ(area.refreshes, before + 1);
    // `last` is read just after the final fire, and so a moment after the wait began. The bound is
    // 490 rather than 500 ms to leave room for that and for the timer's grain. A wait counted from
    // the first change would end some 270 ms too early and fail here.
    EXPECT_GE(area.refreshedAt.back() - last, std::chrono::milliseconds(490));
}

// A stored reject is in the index once it changes; one still on its way
// stays held back from the answers.
TEST(WorkAreaProjects, AnIndexChangeLetsGoOfTheStoredRejectsOnly) {
    WorkArea area;
    area.show();
    SearchFlow& flow = *testing::probe(area.main()).search();
    // Three rejects are sent and two of them stored, so the change may release 2 and 3 and must
    // keep 1.
    flow.rejectSent({ShotID{1}, ShotID{2}, ShotID{3}});
    flow.rejectStored({ShotID{2}, ShotID{3}});
    StudioFanout::fire(area.service.link->fanout().index);
    // Read with no events pumped in between: the release has to happen within the fire itself, not
    // in the refresh that follows half a second later.
    const auto& pending = flow.pendingRejects();
    EXPECT_EQ(pending.size(), 1U);
    EXPECT_TRUE(pending.contains(ShotID{1}));
}

// The first load's answer comes after a project was opened meanwhile (as
// another window's switch opens it): the opened project stays current.
TEST(WorkAreaProjects, AProjectOpenedWhileTheFirstLoadReadsStaysCurrent) {
    Project beta;
    WorkArea area([&](StudioStore& store) {
        const Project alpha = createProject(store, "Alpha", {}, true);
        beta = createProject(store, "Beta", {}, true);
        // The store names Alpha as current, so ending on Beta shows that the opened project
        // outranks the stored choice.
        setCurrentProject(store, alpha.id);
    });
    testing::probe(area.main()).projects().load();
    // The test reads the list itself and hands it over after setCurrent, which fixes the order of
    // events: load begun, project opened, answer applied. The settle afterwards gives the answer
    // of load() itself time to arrive as well.
    std::vector<Project> read = area.service.thread.run([&] { return projects(*area.service.store); });
    testing::probe(area.main()).projects().setCurrent(beta);
    testing::probe(area.main()).projects().set(std::move(read));
    settle(300);
    ASSERT_TRUE(testing::probe(area.main()).projects().current);
    EXPECT_EQ(testing::probe(area.main()).projects().current->name, "Beta");
}

// Each case prepares a studio of its own, names the project that has to become current, and
// compares both the project and the title row's button with it.
TEST(WorkAreaProjects, TheFirstLoadFallsBackFromTheStoredProject) {
    struct Case {
        const char* name;
        // Makes the projects; answers the one that must become current and
        // the "currentProject" default to set, if any.
        std::function<std::pair<std::string, std::optional<std::string>>(StudioStore&)> make;
    };
    const std::vector<Case> cases{
        {"stored one deleted elsewhere: the default's",
         [](StudioStore& store) -> std::pair<std::string, std::optional<std::string>> {
             createProject(store, "Alpha", {}, true);
             createProject(store, "Beta", {}, true);
             const Project gone = createProject(store, "Gamma", {}, true);
             setCurrentProject(store, gone.id);
             deleteProject(store, gone.id);
             return {"Beta", "Beta"};
         }},
        {"no default: the one opened last",
         [](StudioStore& store) -> std::pair<std::string, std::optional<std::string>> {
             const Project alpha = createProject(store, "Alpha", {}, true);
             createProject(store, "Beta", {}, true);
             // Alpha is marked as opened 100 seconds from now, which is later than Beta's creation
             // however coarse the clock is. Alpha is also the older of the two, so it can only win
             // by its time of opening.
             markOpened(store, alpha.id, Date{Date::now().secondsSince1970 + 100});
             return {"Alpha", std::nullopt};
         }},
        {"two never opened, made at one time: the first listed",
         [](StudioStore& store) -> std::pair<std::string, std::optional<std::string>> {
             createProject(store, "Alpha", {}, true);
             createProject(store, "Beta", {}, true);
             // A second connection to the same database gives every project one creation time, so
             // neither time nor opening can decide between them.
             Connection(store.url().string()).run("UPDATE project SET created_at = 1000");
             // The expected name is read back from the list instead of being written here, so the
             // case does not depend on how equal times are ordered.
             return {projects(store).front().name, std::nullopt};
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::pair<std::string, std::optional<std::string>> expected;
        // `expected` is filled by reference while WorkArea is being built. The constructor waits
        // for that job, so the value is ready on the next line.
        WorkArea area([&](StudioStore& store) { expected = each.make(store); });
        // Set only now because building WorkArea clears the default, and before show(), whose
        // event loop lets the first load finish. As an optional declared after the area, it is
        // empty for cases without a default and is destroyed first.
        std::optional<RememberedProject> remembered;
        if (expected.second) {
            const auto all = area.service.thread.run([&] { return projects(*area.service.store); });
            for (const Project& project : all)
                if (project.name == *expected.second) remembered.emplace(project.id);
        }
        area.show();
        ASSERT_TRUE(testing::probe(area.main()).projects().current);
        EXPECT_EQ(testing::probe(area.main()).projects().current->name, expected.first);
        EXPECT_EQ(testing::probe(area.main()).crumbButton()->text(), QString::fromStdString(expected.first));
    }
}

// Follows the chip from no text through "3 projects" and "Everything" to "1 project" and back to
// none. Alpha is current but not picked, Beta and Gamma are picked.
TEST(WorkAreaScope, TheChipFollowsTheFocusAndThePicks) {
    RememberedProject none;
    Project alpha;
    WorkArea area([&](StudioStore& store) {
        alpha = createProject(store, "Alpha", {}, false);
        createProject(store, "Beta", {}, true);
        createProject(store, "Gamma", {}, true);
    });
    // Comes after the area, whose own RememberedProject clears the default while being built, and
    // before show(), so that Alpha becomes current instead of one of the newer projects.
    RememberedProject remembered(alpha.id);
    area.show();
    MainViewController& main = area.main();
    ASSERT_EQ(currentID(main), alpha.id);
    EXPECT_EQ(chipText(*testing::probe(main).scopeChip()), "");

    testing::probe(main).searchScope().apply(SearchFocus::picked);
    // Three, although only Beta and Gamma were made with inSearch set: the current project, Alpha,
    // counts along with them.
    ASSERT_TRUE(processEventsUntil([&] { return chipText(*testing::probe(main).scopeChip()) == "3 projects"; }))
        << chipText(*testing::probe(main).scopeChip()).toStdString();
    EXPECT_TRUE(childOfType<Chip>(*testing::probe(main).scopeChip())->toolTip().startsWith("Search Alpha only"));
    // Widening is a flip: from picked back to the project.
    testing::probe(main).searchScope().widen();
    ASSERT_TRUE(processEventsUntil([&] { return childOfType<Chip>(*testing::probe(main).scopeChip()) == nullptr; }));
    EXPECT_EQ(testing::probe(main).searchScope().focus, SearchFocus::project);
    testing::probe(main).searchScope().widen();
    ASSERT_TRUE(processEventsUntil([&] { return chipText(*testing::probe(main).scopeChip()) == "Everything"; }));

    const auto all = area.service.thread.run([&] { return projects(*area.service.store); });
    // The picks are read back from the store and taken out one by one, whichever they are by now,
    // so that adding Alpha afterwards gives exactly "1 project".
    for (const Project& project : all)
        if (project.inSearch) testing::probe(main).searchScope().setProjectInSearch(project.id, false);
    testing::probe(main).searchScope().setProjectInSearch(alpha.id, true);
    ASSERT_TRUE(processEventsUntil([&] { return chipText(*testing::probe(main).scopeChip()) == "1 project"; }))
        << chipText(*testing::probe(main).scopeChip()).toStdString();
    EXPECT_EQ(testing::probe(main).searchScope().focus, SearchFocus::picked);
    // Taking out the last pick leaves nothing to search among the picks, so the focus falls back
    // to the project and the chip goes. The last check reads the store to show that the new focus
    // was saved and not just displayed.
    testing::probe(main).searchScope().setProjectInSearch(alpha.id, false);
    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(main).searchScope().focus == SearchFocus::project; }));
    EXPECT_TRUE(processEventsUntil([&] { return childOfType<Chip>(*testing::probe(main).scopeChip()) == nullptr; }));
    EXPECT_EQ(area.service.thread.run([&] { return searchFocus(*area.service.store); }), SearchFocus::project);
}

TEST(WorkAreaScope, TheTargetChipAndTheElsewhereRow) {
    WorkArea area;
    area.show();
    MainViewController& main = area.main();
    KeymapCenter& keys = KeymapCenter::shared();
    // Takes every chord from the drawer action, so the tooltip has to end without the bracketed
    // chord. The keymap is shared by the whole test program, which is why resetAll() below matters
    // to later tests too.
    ASSERT_TRUE(keys.bind({}, "drawer.toggle").empty());
    // Setting the name changes nothing on screen until rebuildTargetChip() runs. The chip is
    // looked up anew after each rebuild, since a pointer from before may no longer be the one
    // shown.
    testing::probe(main).searchScope().targetName = "Selects";
    testing::probe(main).searchScope().rebuildTargetChip();
    const Chip* chip = childOfType<Chip>(*testing::probe(main).targetChip());
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->toolTip(), "Target stack. Click to open the stacks.");
    EXPECT_EQ(chip->accessibleName(), "Selects");
    keys.resetAll();
    testing::probe(main).searchScope().rebuildTargetChip();
    EXPECT_TRUE(childOfType<Chip>(*testing::probe(main).targetChip())
                    ->toolTip()
                    .startsWith("Target stack. Click to open the stacks ("));
    // 300 letters are far more than the chip shows, so its text has to end in an ellipsis.
    testing::probe(main).searchScope().targetName = QString(300, 'x');
    testing::probe(main).searchScope().rebuildTargetChip();
    EXPECT_TRUE(childOfType<Chip>(*testing::probe(main).targetChip())->text->text().endsWith("…")) << "cut at the tail";
    testing::probe(main).searchScope().targetName.clear();
    testing::probe(main).searchScope().rebuildTargetChip();
    EXPECT_EQ(childOfType<Chip>(*testing::probe(main).targetChip()), nullptr);

    // Clicking the chip opens and shuts the drawer.
    testing::probe(main).searchScope().targetName = "Selects";
    testing::probe(main).searchScope().rebuildTargetChip();
    QTest::mouseClick(childOfType<Chip>(*testing::probe(main).targetChip()), Qt::LeftButton);
    EXPECT_TRUE(testing::probe(main).drawerPane().expanded());

    const Clip clip{};
    const std::vector<ShotResult> results{ShotResult(Shot{ShotID{1}, clip.id, {0, 1}, 0.5, false}, clip, 1,
                                                     std::nullopt, std::nullopt, {}, {}, false, {})};
    for (const SearchScope& wide :
         {SearchScope{SearchScope::Everything{}}, SearchScope{SearchScope::Studio{ProjectID{1}}}}) {
        // The row is shown by hand before each answer, so finding it hidden means the answer hid
        // it. Both wide scopes already reach beyond one project, which leaves the row nothing to
        // offer even when there are results.
        testing::probe(main).elsewhereRow()->show();
        testing::probe(main).searchHost()->searched("beach", wide, results);
        settle(100);
        EXPECT_TRUE(testing::probe(main).elsewhereRow()->isHidden());
    }
}

// The query row's chips stand on fills of their own, the symbol before
// their text, where a bare label would show the work area's background.
TEST(WorkAreaScope, TheQueryRowChipsAreDrawnOnTheirFillsWithTheirSymbols) {
    WorkArea area;
    area.show();
    MainViewController& main = area.main();
    testing::probe(main).searchScope().apply(SearchFocus::everything);
    ASSERT_TRUE(processEventsUntil([&] { return chipText(*testing::probe(main).scopeChip()) == "Everything"; }));
    testing::probe(main).searchScope().targetName = "Interviews";
    testing::probe(main).searchScope().rebuildTargetChip();
    // Gives the layout time to place both chips, since the test reads pixels at positions mapped
    // from them.
    settle(50);
    const QColor background = Theme::background().resolve();
    struct Case {
        const char* name;
        const Chip* chip;
        QColor fill;
    };
    const QColor accent = Theme::accent().resolve();
    // Works out what a translucent colour looks like on the background, channel by channel: top *
    // alpha + background * (1 - alpha). With alpha 0.18, a full channel over an empty one gives
    // 0.18, about 46 of 255.
    const auto over = [&](const QColor& top, double alpha) {
        return QColor::fromRgbF(float(top.redF() * alpha + background.redF() * (1 - alpha)),
                                float(top.greenF() * alpha + background.greenF() * (1 - alpha)),
                                float(top.blueF() * alpha + background.blueF() * (1 - alpha)));
    };
    // The scope chip's fill is the accent at 0.18, so it is blended first; the target chip's
    // raised colour is compared as it is.
    for (const Case& test :
         {Case{"scope", childOfType<Chip>(*testing::probe(main).scopeChip()), over(accent, 0.18)},
          Case{"target", childOfType<Chip>(*testing::probe(main).targetChip()), Theme::raised().resolve()}}) {
        ASSERT_NE(test.chip, nullptr) << test.name;
        EXPECT_FALSE(test.chip->icon->isHidden()) << test.name;
        const QImage drawn = main.grab().toImage();
        // Between the rounded end and the symbol.
        const QColor inside = drawn.pixelColor(test.chip->mapTo(&main, QPoint(5, test.chip->height() / 2)));
        // Checked apart from the comparison below, because a fill within 2 steps of the background
        // would pass that one even if nothing had been drawn.
        EXPECT_NE(inside.rgb(), background.rgb()) << test.name << ": the work area shows through";
        // Two steps of 255 per channel are allowed for rounding when the colour is blended and
        // drawn.
        const bool near = std::abs(inside.red() - test.fill.red()) <= 2 &&
                          std::abs(inside.green() - test.fill.green()) <= 2 &&
                          std::abs(inside.blue() - test.fill.blue()) <= 2;
        EXPECT_TRUE(near) << test.name << ": " << inside.name().toStdString() << " for "
                          << test.fill.name().toStdString();
    }
}

// A click as the desktop delivers it: to the window, at a point of it.
void click(QWidget& view, QPoint at) {
    // Going through the window's handle lets Qt find the widget under the point itself, as with a
    // real click, instead of handing the event to `view`. The handle exists only once the window
    // has been created natively, so the view has to be shown first.
    QWidget& top = *view.window();
    QTest::mouseClick(top.windowHandle(), Qt::LeftButton, {}, view.mapTo(&top, at));
}

TEST(WorkAreaFocus, AClickOutsideTheQueryGivesTheKeysToThePanels) {
    WorkArea area;
    area.show();
    MainViewController& main = area.main();
    QWidget& text = *testing::probe(main).queryField()->textView;
    // Counts the presses that reach a widget and returns false, so each press still goes on to it.
    struct Presses : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress) ++count;
            return false;
        }
    } presses;
    // The click lands on the deepest widget at that point, which may be a child of the grid, and
    // an event filter sees only the events of the object it sits on. The same point, 40 by 40, is
    // clicked below.
    QWidget* onGrid = main.childAt(testing::probe(main).grid()->mapTo(&main, QPoint(40, 40)));
    ASSERT_TRUE(onGrid == testing::probe(main).grid() || testing::probe(main).grid()->isAncestorOf(onGrid));
    onGrid->installEventFilter(&presses);

    // What the typing asks has answered: the completions, and the search,
    // whose answer asks for them again. An answer landing among the clicks
    // would fill or empty the list anew.
    const auto answersLanded = [&] {
        for (int round = 0; round < 2; ++round) {
            if (!processEventsUntil([&] {
                    return !testing::probe(main).search()->waiting() && !testing::probe(main).completer()->waiting();
                }))
                return false;
            area.service.drain();
        }
        return true;
    };
    // Brings back the state each round of clicks starts from: the text has the focus, nothing is
    // waiting for an answer, and the list is shown by hand, so it does not matter whether "b" has
    // completions. False means an answer or the focus did not come in time.
    const auto typing = [&] {
        text.setFocus();
        QTest::keyClicks(&text, "b");
        if (!answersLanded()) return false;
        testing::probe(main).completionList()->show();
        return processEventsUntil([&] { return text.hasFocus(); });
    };
    ASSERT_TRUE(typing());
    click(*testing::probe(main).grid(), QPoint(40, 40));
    EXPECT_TRUE(testing::probe(main).completionList()->isHidden());
    EXPECT_FALSE(text.hasFocus());
    EXPECT_EQ(presses.count, 1) << "the grid still gets the click";

    ASSERT_TRUE(typing());
    // The list and the query field both count as inside the query: clicks there neither close the
    // list nor take the focus from the text.
    click(*testing::probe(main).completionList(), QPoint(5, 5));
    click(*testing::probe(main).queryField(), QPoint(5, 5));
    EXPECT_FALSE(testing::probe(main).completionList()->isHidden());
    EXPECT_TRUE(text.hasFocus());
    // A separate top-level window. Clicks in it pass through the same application but are not the
    // work area's, so the list has to stay.
    QWidget other;
    other.resize(200, 100);
    other.show();
    click(other, QPoint(20, 20));
    EXPECT_FALSE(testing::probe(main).completionList()->isHidden());

    // The Return that ran a search adds nothing until the grid's selection
    // changes.
    QApplication::setActiveWindow(&main);
    // The other window may have taken the activation, and key focus needs the active window, so
    // the work area was made active again first.
    text.setFocus();
    QTest::keyClick(&text, Qt::Key_Return);
    EXPECT_FALSE(testing::probe(main).keys().returnAddsArmed);
    // Handed straight to performAction, which takes key focus out of the question: the refusal has
    // to come from the disarmed flag, and asking must not arm it. A pick in the grid then does.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_FALSE(testing::probe(main).keys().performAction("stack.add", KeyChord{"return", {}}, enter));
    EXPECT_FALSE(testing::probe(main).keys().returnAddsArmed);
    testing::probe(main).grid()->onPicked();
    EXPECT_TRUE(testing::probe(main).keys().returnAddsArmed);
}

// A project with a stack of two selects, the drawer showing it.
struct StackedArea : WorkArea {
    // Ids in the order they were inserted: front() belongs to A001.mov, the next to A002.mov.
    std::vector<RangeID> selects;

    StackedArea() : WorkArea([](StudioStore& store) { createProject(store, "Shoot", {}, true); }) {
        show();
        // The refresh after the load's index change has reloaded the drawer.
        settle(800);
        // The project was made before the window read the store, so it is current by now and the
        // optional can be followed.
        const ProjectID shoot = testing::probe(main()).projects().current->id;
        const ShotID one = addShot(service, shoot, "A001.mov");
        const ShotID two = addShot(service, shoot, "A002.mov");
        // The job writes to `selects` from the studio's thread. That is sound because this thread
        // waits inside run() until the job is done.
        const StackID stack = service.thread.run([&] {
            StudioStore& store = *service.store;
            const Stack made = insertStack(store, shoot, "Selects", std::nullopt);
            for (ShotID shot : {one, two})
                selects.push_back(
                    insertRange(store, made.id, shot, {0, 1}, std::nullopt, std::nullopt, std::nullopt).id);
            return made.id;
        });
        // The stack was written past the drawer, which has to be told to load it. Tests built on
        // this struct rely on the drawer holding two items once the constructor ends.
        testing::probe(main()).drawer()->reload(stack);
        EXPECT_TRUE(processEventsUntil([&] { return testing::probe(main()).drawer()->state.items().size() == 2U; }))
            << testing::probe(main()).drawer()->state.stacks().size() << " stacks, current "
            << (testing::probe(main()).drawer()->state.currentStack()
                    ? testing::probe(main()).drawer()->state.currentStack()->name
                    : "none")
            << " of project "
            << (testing::probe(main()).drawer()->state.project() ? testing::probe(main()).drawer()->state.project()->raw
                                                                 : -1);
    }
};

TEST(WorkAreaFocus, TheStackTakingTheKeysSelectsItsFirstSelect) {
    StackedArea area;
    MainViewController& main = area.main();
    ASSERT_EQ(testing::probe(main).drawer()->state.items().size(), 2U);
    testing::probe(main).drawer()->select(std::nullopt);
    // The keys go to the grid first, so that the next call is a real change of focus; only a
    // change selects the first item.
    main.setFocus(MainViewController::Focus::grid);
    main.setFocus(MainViewController::Focus::stack);
    EXPECT_EQ(testing::probe(main).drawer()->state.selectedIndex(), 0);
    // The focus it has already selects nothing more.
    testing::probe(main).drawer()->select(1);
    main.setFocus(MainViewController::Focus::stack);
    EXPECT_EQ(testing::probe(main).drawer()->state.selectedIndex(), 1);
}

// A preview is spread over the viewer's state, the drawer's state and the progress view. Each is
// set by hand, with 3 seconds elapsed so that the 0 afterwards means something, and one grid
// selection, even of nothing, has to end all three.
TEST(WorkAreaChildren, AGridSelectionEndsAStackPreview) {
    WorkArea area;
    area.show();
    MainViewController& main = area.main();
    testing::probe(main).viewer()->state.startPreviewing({}, 0);
    testing::probe(main).drawer()->state.startPreviewing();
    testing::probe(main).drawer()->views.progress->elapsed = 3;
    testing::probe(main).grid()->onSelect(std::nullopt);
    EXPECT_FALSE(testing::probe(main).viewer()->state.isPreviewing());
    EXPECT_FALSE(testing::probe(main).drawer()->state.previewing());
    EXPECT_EQ(testing::probe(main).drawer()->views.progress->elapsed, 0);
}

TEST(WorkAreaChildren, ADragCarriesTheMarkedRangeOfTheShownResultOnly) {
    WorkArea area;
    area.show();
    MainViewController& main = area.main();
    Clip clip;
    clip.id = ClipID{1};
    clip.duration = 60;
    const Shot shot{ShotID{1}, clip.id, {10, 20}, 12, false};
    const Shot other{ShotID{2}, clip.id, {30, 40}, 32, false};
    const auto result = [&](const Shot& of, std::optional<TimeRange> hit) {
        return ShotResult(of, clip, 1, std::nullopt, hit, {}, {}, false, {});
    };
    // Shot 1 is shown with 13 to 15 marked. Dragging it carries the mark, ahead of its hit at 11
    // to 12. Shot 2 is not shown, so the mark does not apply: it carries its hit, 31 to 33, or
    // without one its whole range, 30 to 40.
    testing::probe(main).viewer()->showResult(result(shot, TimeRange{11, 12}), TimeRange{13, 15});
    struct Case {
        ShotResult dragged;
        TimeRange carried;
    };
    for (const Case& each :
         {Case{result(shot, TimeRange{11, 12}), {13, 15}}, Case{result(other, TimeRange{31, 33}), {31, 33}},
          Case{result(other, std::nullopt), {30, 40}}}) {
        const TimeRange carried = testing::probe(main).grid()->rowActions.dragRange(each.dragged);
        EXPECT_EQ(carried.start, each.carried.start);
        EXPECT_EQ(carried.end, each.carried.end);
    }
}

TEST(WorkAreaChildren, ARefusedTrimWritesItsSentenceInTheStatusLine) {
    StackedArea area;
    MainViewController& main = area.main();
    ASSERT_EQ(area.selects.size(), 2U);
    // An out before the in.
    testing::probe(main).viewerHost()->trimShown(area.selects.front(), 0.8, 0.2);
    // The trim is sent off and its refusal comes back later, so the sentence is waited for rather
    // than read at once.
    ASSERT_TRUE(
        processEventsUntil([&] { return !testing::probe(main).drawer()->views.trailingLabel->status().isEmpty(); }));
    EXPECT_TRUE(testing::probe(main).drawer()->views.trailingLabel->status().endsWith(".")) << "one sentence";
}

TEST(WorkAreaStory, TheStoryAreaKeepsTheDrawerAsItWasAndTypingLeavesIt) {
    RememberedProject none;
    testing::StudioOnThread service;
    MainWindowController window(*service.link, std::nullopt);
    AreasViewController& areas = *window.areas();
    MainViewController& main = areas.main;
    window.window().show();
    // Until the projects are loaded, having none is not yet a fact, and the empty view checked
    // below could not be told from one still waiting.
    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(main).projects().loaded; }));
    // Both starting positions are tried because the story area opens the drawer by itself. From
    // shut it must go open and then shut again on the way back; from open it must stay open
    // throughout.
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "shut");
        testing::probe(main).drawerPane().setExpanded(open);
        areas.setArea(Area::story);
        EXPECT_TRUE(testing::probe(main).drawerPane().expanded());
        EXPECT_EQ(testing::probe(main).queryField()->placeholderString(), "Search in Cull");
        EXPECT_EQ(testing::probe(main).queryField()->placeholder->text(), "Search in Cull");
        // Asserted rather than expected, since the next line follows the pointer.
        ASSERT_NE(testing::probe(main).story().slot, nullptr);
        EXPECT_FALSE(testing::probe(main).story().slot->isHidden());
        // Without a project the story area invites footage, and reads nothing.
        ASSERT_TRUE(processEventsUntil([&] { return !testing::probe(main).story().empty->isHidden(); }));
        EXPECT_EQ(testing::probe(main).story().empty->title->text(), "No footage yet");
        EXPECT_TRUE(testing::probe(main).story().spinner->isHidden());
        areas.setArea(Area::cull);
        EXPECT_EQ(testing::probe(main).drawerPane().expanded(), open);
        EXPECT_EQ(testing::probe(main).queryField()->placeholderString(), "Search");
        EXPECT_TRUE(testing::probe(main).story().slot->isHidden());
    }

    areas.setArea(Area::story);
    testing::probe(main).queryField()->textView->setFocus();
    // The field searches in the cull area, as its placeholder says, so one typed letter has to
    // switch back there. The area is read with no wait, so the switch happens while the key is
    // handled.
    QTest::keyClicks(testing::probe(main).queryField()->textView, "b");
    EXPECT_EQ(areas.area(), Area::cull);
}

TEST(WorkAreaStory, OpeningTheCurrentProjectAgainDoesNothing) {
    WorkArea area([](StudioStore& store) { createProject(store, "Shoot", {}, true); });
    area.show();
    // Lets the refresh after the load pass before the counts are taken, so that any later rise is
    // due to open().
    settle(700);
    MainViewController& main = area.main();
    const int refreshes = area.refreshes;
    const int searches = *area.searches;
    bool done = false;
    // The callback still has to run although nothing is reopened, so a caller waiting on it is not
    // left hanging.
    testing::probe(main).projects().open(testing::probe(main).projects().current->id, [&] { done = true; });
    settle(300);
    EXPECT_TRUE(done);
    EXPECT_EQ(area.refreshes, refreshes);
    EXPECT_EQ(*area.searches, searches);
    // An id the studio no longer has changes nothing either.
    testing::probe(main).projects().open(ProjectID{999});
    settle(300);
    EXPECT_EQ(testing::probe(main).projects().current->name, "Shoot");
    EXPECT_EQ(area.refreshes, refreshes);
}

} // namespace
} // namespace tarnix
