/*
 * Checks how the browse area changes between its modes and how the loads behind them are started,
 * joined, cancelled and begun afresh for another project. Commands replaced on flow answer in
 * place of the studio's, and settle lets their results reach the views before anything is
 * compared. For the load tests HeldWords makes the words command wait at gates, so a test can act
 * while a load is under way. Those tests watch the state in explore: loading is the current load,
 * and again asks for one more after it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>
#include <QtTest/QtTest>

#include "app/browse/browse_box.h"
#include "app/browse/day_lanes_view.h"
#include "app/browse/explore_strips.h"
#include "app/browse/groups_view.h"
#include "app/browse/words_view.h"
#include "app/search/results_grid_controller.h"
#include "browse_fixture.h"
#include "support/gate.h"

namespace tarnix {
namespace {

using testing::BrowseBench;

TEST(ExploreModes, OnlyLeavingAnExploreModeForPeopleSearchesAgain) {
    BrowseBench shown;
    shown.flow.commands.people = [](Studio&, ProjectID) { return PeopleFacts{}; };
    // Searches may have run already, so only the change counts. People shows the grid, which the
    // day fills with its own shots; coming from the day the search has to run again, coming from
    // the results it doesn't.
    std::size_t before = shown.host.searched.size();
    shown.flow.setBrowse(Browse::people);
    shown.settle();
    EXPECT_EQ(shown.host.searched.size(), before);
    EXPECT_TRUE(shown.explore.people->isVisible());

    shown.flow.commands.day = [](Studio&, ProjectID, std::optional<Date>) { return std::optional<DaySheet>(); };
    shown.flow.setBrowse(Browse::day);
    shown.settle();
    before = shown.host.searched.size();
    shown.flow.setBrowse(Browse::people);
    shown.settle();
    EXPECT_EQ(shown.host.searched.size(), before + 1);
}

TEST(ExploreModes, AnOpenGroupIsForgottenByAnotherMode) {
    BrowseBench shown;
    shown.flow.commands.lookAlikes = [](Studio&, ProjectID) {
        return std::vector<LookAlikeGroup>{testing::group("Vows", {1, 2}), testing::group("Cake", {3})};
    };
    shown.flow.commands.day = [](Studio&, ProjectID, std::optional<Date>) { return std::optional<DaySheet>(); };
    shown.flow.setBrowse(Browse::groups);
    shown.settle();
    ASSERT_EQ(shown.explore.groups->groups().size(), 2u);
    shown.flow.openGroup(shown.explore.groups->groups()[0]);
    EXPECT_TRUE(shown.explore.groupHeader->isVisible());

    shown.flow.setBrowse(Browse::day);
    shown.settle();
    // If the group stayed open, coming back would show its shots in the grid instead of the cards.
    EXPECT_FALSE(shown.explore.openGroup.has_value());
    shown.flow.setBrowse(Browse::groups);
    shown.settle();
    EXPECT_TRUE(shown.explore.groups->isVisible());
    EXPECT_FALSE(shown.explore.groupHeader->isVisible());
    EXPECT_FALSE(shown.host.grid->isVisible());
}

TEST(ExploreModes, EachModeShowsItsBodyAndHeader) {
    BrowseBench shown;
    shown.flow.commands.day = [](Studio&, ProjectID, std::optional<Date>) { return std::optional<DaySheet>(); };
    shown.flow.commands.lookAlikes = [](Studio&, ProjectID) { return std::vector<LookAlikeGroup>{}; };
    shown.flow.commands.people = [](Studio&, ProjectID) { return PeopleFacts{}; };
    shown.flow.commands.spoken = [](Studio&, ProjectID) { return std::vector<SpokenPassage>{}; };
    shown.flow.commands.bestOfDay = [](Studio&, ProjectID, std::int64_t) { return std::vector<BestPart>{}; };
    BrowseBox& box = *shown.box;
    struct Case {
        Browse mode;
        QWidget* body;
        QWidget* header;
    };
    const std::vector<Case> cases{
        {Browse::day, shown.host.grid, shown.explore.dayStrip},  {Browse::groups, shown.explore.groups, nullptr},
        {Browse::people, shown.host.grid, shown.explore.people}, {Browse::words, shown.explore.words, nullptr},
        {Browse::best, shown.host.grid, shown.explore.best},     {Browse::results, shown.host.grid, nullptr},
    };
    for (const Case& mode : cases) {
        shown.flow.setBrowse(mode.mode);
        shown.settle();
        EXPECT_TRUE(mode.body->isVisible()) << toText(mode.mode);
        // The day strip is made the first time the day shows.
        QWidget* header = mode.mode == Browse::day ? shown.explore.dayStrip : mode.header;
        EXPECT_EQ(box.headerView(), header) << toText(mode.mode);
        // Results come right after best in the cases, so this also checks that the reasons are
        // switched off again.
        EXPECT_EQ(shown.host.grid->showsReasons, mode.mode == Browse::best);
    }
}

TEST(ExploreModes, DayActionsDoNothingOutsideTheDay) {
    BrowseBench shown;
    DaySheet sheet;
    sheet.day = testing::localTime(0, 0);
    sheet.start = testing::localTime(10, 12);
    sheet.end = testing::localTime(10, 40);
    sheet.days = {testing::localTime(0, 0, 0, 13), sheet.day};
    // The views are filled while the mode is not the day, so the actions would have something to
    // work on: 13 June before the 14th, and a span to zoom. The flow still answers to the
    // selectors; it is perform that holds back.
    shown.explore.lanes->setSheet(sheet);
    shown.explore.dayBar->show(sheet.days, sheet);
    int asked = 0;
    shown.explore.dayBar->onDay = [&](Date) { ++asked; };
    for (const char* selector : {"previousDay", "zoomDayIn", "nextPart"}) {
        ASSERT_TRUE(shown.flow.answers(selector));
        shown.flow.perform(selector);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(shown.explore.lanes->visible().has_value());
    EXPECT_FALSE(shown.explore.lanes->stretch.has_value());
}

// Words loads held at the studio until the test lets them go.
struct HeldWords {
    testing::Gate first;
    testing::Gate second;
    // Counted on the studio's thread and read by the test, so atomic.
    std::atomic<int> calls = 0;

    explicit HeldWords(ExploreFlow& flow) {
        first.hold();
        second.hold();
        // The first two loads wait, each at its own gate, and later ones pass. The command keeps
        // this object's address, so a test has to let its loads end before the object goes.
        flow.commands.spoken = [this](Studio&, ProjectID) {
            const int call = ++calls;
            if (call == 1) first.pass();
            if (call == 2) second.pass();
            return std::vector<SpokenPassage>{};
        };
    }
    void releaseAll() {
        first.release();
        second.release();
    }
};

TEST(ExploreLoads, CoalescedReloadsCostOneMoreLoad) {
    BrowseBench shown;
    HeldWords held(shown.flow);
    shown.flow.setBrowse(Browse::words);
    ASSERT_TRUE(testing::processEventsUntil([&] { return held.first.arrivals() >= 1; }));
    // again is a flag, not a count: three requests during one load add a single load, two in all
    // rather than four.
    for (int request = 0; request < 3; ++request) shown.flow.reloadExplore(true);
    EXPECT_TRUE(shown.explore.again);
    held.releaseAll();
    EXPECT_TRUE(testing::processEventsUntil([&] { return held.calls == 2 && !shown.explore.loading; }));
    shown.settle();
    EXPECT_EQ(held.calls, 2);
    EXPECT_FALSE(shown.explore.again);
}

TEST(ExploreLoads, ANewReloadCancelsTheRunningLoad) {
    BrowseBench shown;
    HeldWords held(shown.flow);
    shown.flow.setBrowse(Browse::words);
    ASSERT_TRUE(testing::processEventsUntil([&] { return held.first.arrivals() >= 1; }));
    // Kept, as the reload puts a new load in explore.loading and the old one's flag is still to be
    // read.
    const auto cancelled = shown.explore.loading;
    shown.flow.reloadExplore(false);
    EXPECT_TRUE(cancelled->cancelled);
    const auto newest = shown.explore.loading;
    ASSERT_NE(newest, cancelled);
    // With true the running load is left alone and again is set; with false, as above, it is
    // cancelled and replaced.
    shown.flow.reloadExplore(true);
    EXPECT_TRUE(shown.explore.again);

    // The cancelled load ends while the newest still waits at the studio.
    held.first.release();
    // The studio's thread takes one command at a time, so the second arrival shows that the first
    // has returned. Its answer must leave loading and again alone, as both belong to the newest
    // load by now.
    ASSERT_TRUE(testing::processEventsUntil([&] { return held.second.arrivals() >= 1; }));
    // The studio thread is held: only the GUI thread's answers run.
    for (int turn = 0; turn < 20; ++turn) QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(shown.explore.loading, newest);
    EXPECT_TRUE(shown.explore.again);

    held.second.release();
    // Three calls: the cancelled load, the newest, and the one that again asked for.
    EXPECT_TRUE(testing::processEventsUntil([&] { return held.calls == 3 && !shown.explore.loading; }));
    shown.settle();
    EXPECT_EQ(held.calls, 3);
}

TEST(ExploreLoads, AReloadWithoutAProjectDoesNothing) {
    BrowseBench shown;
    HeldWords held(shown.flow);
    shown.flow.setBrowse(Browse::words);
    ASSERT_TRUE(testing::processEventsUntil([&] { return held.first.arrivals() >= 1; }));
    const auto running = shown.explore.loading;
    const int generation = shown.explore.generation;
    shown.host.project.reset();
    // With a project, false would cancel the running load. Without one, neither that load nor the
    // generation may change.
    shown.flow.reloadExplore(false);
    EXPECT_EQ(shown.explore.loading, running);
    EXPECT_FALSE(running->cancelled);
    EXPECT_EQ(shown.explore.generation, generation);
    // The bench's destructor runs a task on the studio's thread, which a closed gate would hold
    // up.
    held.releaseAll();
    shown.settle();
}

TEST(ExploreLoads, AnotherProjectStartsFromNothing) {
    BrowseBench shown;
    const Project other =
        shown.service.thread.run([&] { return createProject(*shown.service.store, "Other", {}, true); });
    ExploreViews& explore = shown.explore;
    // Makes the first project the one the views belong to, so that what is set next counts as its
    // state.
    shown.flow.reloadExplore(false);
    shown.settle();
    DaySheet sheet;
    sheet.day = testing::localTime(0, 0);
    explore.day = sheet;
    explore.stretch = Stretch{testing::localTime(10, 0), testing::localTime(10, 5)};
    explore.lanes->stretch = explore.stretch;
    explore.askedDay = sheet.day;
    explore.openGroup = testing::group("Vows", {1});
    explore.lookAlikes = {testing::group("Vows", {1})};
    explore.bestParts = {BestPart{}};
    explore.bestCount = 7;

    shown.host.project = other.id;
    shown.flow.reloadExplore(false);
    // Checked before settle: the old project's state goes within the call, not when the new load
    // ends. bestCount keeps its 7, as it isn't cleared with the rest.
    EXPECT_EQ(explore.project, other.id);
    EXPECT_FALSE(explore.day);
    EXPECT_FALSE(explore.stretch);
    EXPECT_FALSE(explore.lanes->stretch);
    EXPECT_FALSE(explore.askedDay);
    EXPECT_FALSE(explore.openGroup);
    EXPECT_TRUE(explore.lookAlikes.empty());
    EXPECT_TRUE(explore.bestParts.empty());
    EXPECT_EQ(explore.bestCount, 7);
    shown.settle();
}

} // namespace
} // namespace tarnix
