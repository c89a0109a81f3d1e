/*
 * Tests the coverage sheet's flow against a real studio on its own thread, with a recording host
 * standing in for the window. StoryArea builds that setting and reads a first sheet; the tests
 * then press keys, click or call the flow, and compare the view, the host's records and the
 * studio's store. Work crosses between the threads in both directions, so a test waits for a
 * status, a timing row or a finished load before it expects anything. Some tests put a made-up
 * sheet into the view, and must first let running loads end, or the studio's own sheet would
 * replace it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_table.h"
#include "app/coverage/coverage_view.h"
#include "app/coverage/shot_list_editor.h"
#include "app/pieces/thumbnail_cache.h"
#include "app/studio_on_thread.h"
#include "core/coverage/moment_rows.h"
#include "core/coverage/project_moments.h"
#include "core/coverage/shot_list_commands.h"
#include "core/indexing/indexer.h"
#include "core/search/index_refresh.h"
#include "core/stacks/preparation.h"
#include "core/studio/studio.h"
#include "coverage_sheets.h"
#include "domain/reports/make_stacks_report.h"
#include "recording_coverage_host.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "store/usage.h"
#include "support/gate.h"
#include "support/patience.h"
#include "support/test_adapters.h"

namespace tarnix {
namespace {

// The coverage sheet over a real studio with one project, in a story slot
// of its own with a recording host in the window's place, its first sheet
// read.
struct StoryArea {
    // The order of these members matters. The project is created through the service, the
    // thumbnails and the flow take its link, and the view refers to a part of the flow.
    // Destruction runs the other way, so the flow goes before the host and the service it uses.
    testing::StudioOnThread service;
    ProjectID project = service.thread.run([this] { return createProject(*service.store, "Shoot", {}, true).id; });
    testing::RecordingCoverageHost host;
    ThumbnailCache thumbnails{*service.link};
    CoverageFlow flow{host, *service.link};
    CoverageView& view = *flow.coverage;

    explicit StoryArea(StudioAdapters adapters = testing::plainAdapters()) : service(std::move(adapters)) {
        // The host must know the project before the first refresh, since without one the flow
        // reads no sheet.
        host.project = project;
        flow.wireCoverage(thumbnails);
        // The slot has to be the active window, because the tests rely on keyboard focus, and Qt
        // gives a widget focus only inside an active window.
        host.slot.show();
        host.slot.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host.slot, testing::patienceMs));
        // The story area coming up reads the sheet.
        flow.refreshCoverage();
        // The start of the load is awaited before its end: coverageLoading is false before a load
        // begins too, so waiting for that alone might prove nothing.
        EXPECT_TRUE(testing::processEventsUntil([&] { return flow.loadsStarted == 1; }));
        quiet();
    }
    QString status() const { return host.status; }
    void loadToEnd() {
        flow.refreshCoverage();
        settle();
    }
    // Waits for the load, then sends an empty task through the studio's thread, which returns once
    // the tasks queued ahead of it are done. The events are processed twice, since handling the
    // first batch may post more. A failed ASSERT here leaves only this method, not the test that
    // called it.
    void settle() {
        ASSERT_TRUE(testing::processEventsUntil([&] { return !flow.coverageLoading; }));
        service.thread.run([] {});
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Until the studio and the sheet have nothing left to do.
    void quiet() {
        // One round is not enough when a finished load or studio task sets off another. The rounds
        // give such chains time to run out, which matters before a test sets its own sheet or
        // expects that something did not happen.
        for (int round = 0; round < 4; ++round) {
            EXPECT_TRUE(testing::processEventsUntil([&] { return !flow.coverageLoading; }));
            service.thread.run([] {});
            QApplication::processEvents();
        }
    }
    // Counts how often the studio has run a command by its rows in the timing table. A test can
    // thus wait for a command, or show that it never ran, even when nothing on the screen changes.
    std::int64_t runs(const std::string& action) {
        return service.thread.run(
            [&] { return scalarCount(*service.store, "SELECT count(*) FROM timing WHERE action = '" + action + "'"); });
    }
    // Adds a moment by name alone, with no filter, no part of the day and the default policy, and
    // answers it as stored, so that its key can be used in a made-up sheet.
    Moment own(const std::string& name) {
        return service.thread.run(
            [&] { return addMoment(*service.studio, project, name, std::nullopt, std::nullopt, MomentPolicy{}); });
    }
    std::vector<Moment> moments() {
        // The namespace is spelled out because this method's own name hides the free function.
        return service.thread.run([&] { return tarnix::moments(*service.studio, project); });
    }
    std::optional<Moment> named(const std::string& name) {
        // The name must match exactly, in case too. The moments are read from the studio afresh,
        // so the answer does not depend on what the sheet shows.
        for (const Moment& moment : moments())
            if (moment.name == name) return moment;
        return std::nullopt;
    }
    ShotID shot(const std::string& name) {
        return service.thread.run([&] {
            StudioStore& store = *service.store;
            const ClipID clip =
                addClip(store, project, "/footage/" + name, std::nullopt, MediaKind::video, std::nullopt)->id;
            updateClipProbe(store, clip, 4, 25, 1920, 1080, MediaKind::video, false, std::nullopt, std::nullopt);
            // One shot over the whole clip, 0 to 4, so the front of the answer below exists. The
            // clip is not marked as indexed, which is enough for tests that only need a shot to
            // reject or to put into a stack.
            std::vector<NewShot> shots{{{0, 4}, 0, std::vector<float>(StudioStore::vectorValues, 0.0f)}};
            return replaceShots(store, clip, shots).front().id;
        });
    }
    // An indexed clip with a shot of one second per vector.
    void indexedClip(const std::string& name, const std::vector<std::vector<float>>& vectors) {
        service.thread.run([&] {
            StudioStore& store = *service.store;
            const ClipID clip =
                addClip(store, project, "/footage/" + name, std::nullopt, MediaKind::video, std::nullopt)->id;
            updateClipProbe(store, clip, 100, 25, 1920, 1080, MediaKind::video, true, std::nullopt, std::nullopt);
            std::vector<NewShot> shots;
            // The shot at position n runs from n to n + 1, so three vectors make the shots 0 to 1,
            // 1 to 2 and 2 to 3.
            for (std::size_t at = 0; at < vectors.size(); ++at)
                shots.push_back({{double(at), at + 1.0}, double(at), vectors[at]});
            replaceShots(store, clip, shots);
            // Shots and state are stored before the index is loaded again, so that the reload
            // finds them both.
            setIndexState(store, clip, IndexState::indexed, std::nullopt);
            // The studio searches the clip from now on, as after indexing.
            reloadIndex(*service.studio, {project});
        });
    }
    // Gives the moment's place among all rows of the sheet, headings included, which is the number
    // select expects. It is -1 when no moment has the name, so a caller has to check before using
    // it as an index.
    int rowOf(const std::string& name) const {
        for (std::size_t at = 0; at < view.state.rows.size(); ++at)
            if (const auto* moment = std::get_if<MomentCoverage>(&view.state.rows[at]);
                moment && moment->moment.name == name)
                return static_cast<int>(at);
        return -1;
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Focus is put on the table each time, because an earlier command may have moved it to a
        // field or out of the sheet.
        view.table->setFocus();
        QTest::keyClick(view.table, Qt::Key(key), modifiers);
    }
    void select(std::initializer_list<int> rows) {
        // The old selection is cleared first and each row is then added to it. The last row given
        // becomes the current one: after {3, 1} both are selected and row 1 is current.
        view.table->selectionModel()->clear();
        for (int at : rows)
            view.table->selectionModel()->setCurrentIndex(view.model->index(at), QItemSelectionModel::Select);
    }
};

TEST(CoverageFlow, RefreshesDuringALoadFoldIntoOneMore) {
    StoryArea story;
    EXPECT_EQ(story.runs("coverage"), 1);
    EXPECT_FALSE(story.host.spinnerShown);
    // Another project's sheet is read under the spinner.
    const Project other =
        story.service.thread.run([&] { return createProject(*story.service.store, "Other", {}, true); });
    story.host.project = other.id;
    // The gate stops the studio's thread, so the load started below cannot end while more
    // refreshes come in. Waiting for the arrival makes sure that the thread stands in the gate
    // before the first of them.
    testing::Gate gate;
    gate.hold();
    story.service.thread.queue().post([&] { gate.pass(); });
    ASSERT_TRUE(gate.awaitArrivals(1));
    // The first wish starts load 2, which the gate holds back. The other three leave only the one
    // mark in coverageAgain and so become load 3, which with the load from the set-up makes three
    // in all rather than five.
    for (int wish = 0; wish < 4; ++wish) story.flow.refreshCoverage();
    EXPECT_TRUE(story.flow.coverageAgain);
    EXPECT_TRUE(story.host.spinnerShown);
    gate.release();
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return story.flow.loadsStarted == 3 && !story.flow.coverageLoading; }));
    story.quiet();
    EXPECT_EQ(story.flow.loadsStarted, 3);
    EXPECT_EQ(story.runs("coverage"), 3);
    EXPECT_FALSE(story.host.spinnerShown);
    ASSERT_TRUE(story.host.read);
    // The sheet the host was told of last must be the other project's, not the one read at the
    // start.
    EXPECT_EQ(story.host.read->first, other.id);

    // The sheet in view is read again without the spinner.
    story.flow.refreshCoverage();
    EXPECT_FALSE(story.host.spinnerShown);
    story.settle();
}

TEST(CoverageFlow, EmptyStatesFollowTheProjectAndItsFootage) {
    StoryArea story;
    // Nothing indexed yet: no part of the day, no shot, no suggestion.
    ASSERT_TRUE(story.host.emptyState);
    EXPECT_EQ(*story.host.emptyState, EmptyStateView::State(EmptyStateView::NothingIndexed{}));
    EXPECT_TRUE(story.view.isHidden());

    // Two indexed shots make no part of the day, no group and no
    // suggestion: the footage is indexed all the same, and the sheet shows
    // with the field a first moment is added in.
    story.indexedClip("A.mov", std::vector(2, std::vector<float>(StudioStore::vectorValues, 0.0f)));
    story.loadToEnd();
    ASSERT_TRUE(story.view.state.rows.empty());
    EXPECT_FALSE(story.host.emptyState);
    EXPECT_FALSE(story.view.isHidden());
    EXPECT_TRUE(story.view.addField->isVisible());
    EXPECT_EQ(story.view.addField->placeholderText(), "Add a moment");

    // Without a project the flow sets the first-run state within the call and starts no load, so
    // nothing is waited for and the number of loads must stay the same.
    const std::int64_t loads = story.flow.loadsStarted;
    story.host.project.reset();
    story.flow.refreshCoverage();
    EXPECT_EQ(story.host.emptyState, EmptyStateView::State(EmptyStateView::FirstRun{}));
    EXPECT_EQ(story.flow.loadsStarted, loads);
}

TEST(CoverageFlow, AFailingSheetKeepsTheOldOneAndSaysWhy) {
    StoryArea story;
    story.own("Vows");
    story.loadToEnd();
    // A copy of the rows, since the view's own state is what the failing load might overwrite.
    const std::vector<CoverageRows::Row> before = story.view.state.rows;
    const auto read = story.host.read;
    ASSERT_FALSE(before.empty());
    // With the table renamed, the next read of the moments fails in the store, which is a real
    // error rather than a made-up answer.
    story.service.thread.run(
        [&] { story.service.store->connection()->run("ALTER TABLE moment RENAME TO moment_gone"); });
    // This returns without a failure only if the failed load also clears coverageLoading. If the
    // flag stayed set, the wait would run out and later refreshes would merely be folded into a
    // load that never ends.
    story.loadToEnd();
    EXPECT_FALSE(story.status().isEmpty());
    EXPECT_EQ(story.view.state.rows.size(), before.size());
    EXPECT_EQ(story.host.read, read);
    EXPECT_FALSE(story.host.spinnerShown);
    EXPECT_FALSE(story.flow.coverageLoading);
}

// Asked while indexing runs (work held in the indexer's queue), never when
// nothing indexes, and no more once answered.
TEST(CoverageFlow, TheQuestionAboutStacksIsAskedWhileIndexingRunsUntilAnswered) {
    StoryArea story;
    story.loadToEnd();
    EXPECT_TRUE(story.view.ask->isHidden()) << "nothing indexes";
    // Puts a clip into the indexer's queue by hand, or empties the queue, on the studio's thread.
    // The sheet then sees work waiting, without a test having to time a real indexing run.
    const auto holdWork = [&](bool held) {
        story.service.thread.run([&] {
            story.service.studio->indexer.withState([&](Indexer::State& state) {
                if (held)
                    state.queue.push_back(ClipID{1});
                else
                    state.queue.clear();
            });
        });
    };
    holdWork(true);
    story.loadToEnd();
    EXPECT_FALSE(story.view.ask->isHidden());
    // The answer hides the question and is stored in the studio. The work is still held for the
    // load after it, so the question stays away because it was answered and not because indexing
    // ended.
    QTest::mouseClick(story.view.askNo, Qt::LeftButton);
    ASSERT_TRUE(testing::processEventsUntil([&] { return story.view.ask->isHidden(); }));
    EXPECT_EQ(story.service.thread.run([&] { return stacksOnIndex(*story.service.studio); }), false);
    story.loadToEnd();
    EXPECT_TRUE(story.view.ask->isHidden());
    // The queue is emptied again, so the made-up clip is not left in it when the studio is taken
    // down.
    holdWork(false);
}

TEST(CoverageFlow, TheFieldAddsMomentsAndPastedLists) {
    StoryArea story;
    story.loadToEnd();
    story.view.addField->setFocus();
    QTest::keyClicks(story.view.addField, "first kiss");
    QTest::keyClick(story.view.addField, Qt::Key_Return);
    // Waits for the command's timing row and not for the sheet, because named reads the studio
    // directly.
    ASSERT_TRUE(testing::processEventsUntil([&] { return story.runs("add_moment") == 1; }));
    const std::optional<Moment> kiss = story.named("first kiss");
    ASSERT_TRUE(kiss);
    // A moment typed by name gets this policy and belongs to no part of the day. The values are
    // written out so that a change of the defaults shows up here.
    EXPECT_EQ(kiss->policy, (MomentPolicy{6, MomentPolicy::Pick::best, MomentPolicy::Pick::best, false, false}));
    EXPECT_EQ(kiss->chapter, std::nullopt);

    story.view.addField->setFocus();
    // Text with a line break put in at one go is taken as a list: its two lines become two moments
    // without a Return. The first moment above was typed key by key and needed one.
    story.view.addField->insertPlainText("Cake cutting\nBouquet toss");
    ASSERT_TRUE(testing::processEventsUntil([&] { return story.status() == "2 moments from the list"; }));
    EXPECT_TRUE(story.named("Cake cutting") && story.named("Bouquet toss"));
    // The window reads the sheet again as the studio tells of the change.
    story.loadToEnd();
    ASSERT_TRUE(testing::processEventsUntil([&] {
        return std::any_of(story.view.state.rows.begin(), story.view.state.rows.end(),
                           [](const CoverageRows::Row& row) {
                               const auto* moment = std::get_if<MomentCoverage>(&row);
                               return moment && moment->moment.name == "Bouquet toss";
                           });
    }));
}

// Moments typed one after another, each with Return, as a person types
// them: each is added, and no Return or letter reaches the sheet's table.
TEST(CoverageFlow, MomentsTypedInARowAreAddedAndMakeNoStacks) {
    StoryArea story;
    story.indexedClip("A.mov", std::vector(2, std::vector<float>(StudioStore::vectorValues, 0.0f)));
    story.service.thread.run(
        [&] { addMoment(*story.service.studio, story.project, "Beach", std::string("kind:video"), std::nullopt, {}); });
    story.loadToEnd();
    story.quiet();
    // The sheet must hold a moment that stacks can be made of. Otherwise a Return that strayed to
    // the table would do nothing, and the count of zero at the end would prove nothing.
    ASSERT_FALSE(story.view.state.includedMoments().empty()) << "a Return on the table would make stacks";
    // Adding the moment above may have left a timing row itself, so the two typed ones are counted
    // from here.
    const std::int64_t added = story.runs("add_moment");

    QTest::mouseClick(story.view.addField, Qt::LeftButton);
    ASSERT_TRUE(story.view.addField->hasFocus());
    // The keys go to whatever has the focus, not to the field by name. If adding a moment moved
    // the focus, the next letters would land there, as they would for a person typing.
    for (const char* moment : {"ring", "toast"}) {
        QTest::keyClicks(QApplication::focusWidget(), moment);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    ASSERT_TRUE(testing::processEventsUntil([&] { return story.runs("add_moment") == added + 2; }));
    story.quiet();
    EXPECT_TRUE(story.named("ring"));
    EXPECT_TRUE(story.named("toast"));
    EXPECT_EQ(QApplication::focusWidget(), story.view.addField);

    // An empty Return leaves the field for the table; the Return after it
    // was still meant for the field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), story.view.table);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Gives a wrongly started make_stacks time to run and be counted, so that the zero below means
    // something.
    story.quiet();
    EXPECT_EQ(story.runs("make_stacks"), 0);
}

TEST(CoverageFlow, KeysOnTheSheetRunTheirCommands) {
    StoryArea story;
    const Moment vows = story.own("Vows");
    const Moment toast = story.own("Toast");
    const Moment rings = story.own("Rings");
    story.loadToEnd();
    // The studio's own sheet has no footage; this one has picks to make
    // stacks of and a group of black shots.
    MomentCoverage first = testing::row(vows.key, "Vows", {3});
    MomentCoverage second = testing::row(toast.key, "Toast", {2});
    // A load still on its way would put the studio's own sheet over the one set next, so the loads
    // must be over first.
    story.quiet();
    story.view.setSheet(
        testing::sheetOf(story.project.raw, {first, second}),
        std::vector{testing::suggestion(RejectReason::black, 1, 1), testing::suggestion(RejectReason::black, 2, 1)});
    // 0 heading, 1 Vows, 2 Toast, 3 heading, 4 Black frames.

    story.select({4});
    story.press(Qt::Key_Return);
    ASSERT_FALSE(story.host.searches.empty());
    EXPECT_EQ(story.host.searches.back(), "suggested:black");
    EXPECT_EQ(story.host.cullShows, 1) << "the cull area, the grid having the keys";

    // Selecting the moment searches it; that search's end clears the
    // status line, so it is let finish first.
    story.select({1});
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return !story.host.searches.empty() && story.host.searches.back() == "Vows"; }));
    story.quiet();
    // Return on a moment runs make_stacks in the studio, which works from its own sheet and not
    // from the made-up one in the view. The picks shown here therefore do not count.
    story.press(Qt::Key_Return);
    ASSERT_TRUE(testing::processEventsUntil([&] { return story.runs("make_stacks") == 1; }));
    ASSERT_TRUE(testing::processEventsUntil([&] { return !story.status().isEmpty(); }));
    // The studio's sheet has no picks for them: nothing is made.
    EXPECT_EQ(story.status(), QString::fromStdString(MakeStacksReport::summary({}, 0, 0)));

    // The studio's own sheet may have come back meanwhile.
    story.quiet();
    // In this sheet the rows are heading, Vows, Toast and Rings, since no suggestions are passed
    // along: row 3, a heading before, is now Rings.
    story.view.setSheet(testing::sheetOf(story.project.raw, {first, second, testing::row(rings.key, "Rings")}));
    // Two rows that do not touch are chosen, to show that Delete takes just the selected moments
    // and leaves Toast between them. One remove_moments command covers both.
    story.select({3, 1});
    story.press(Qt::Key_Delete);
    ASSERT_TRUE(testing::processEventsUntil([&] { return story.runs("remove_moments") == 1; }));
    EXPECT_FALSE(story.named("Vows"));
    EXPECT_TRUE(story.named("Toast"));
    EXPECT_FALSE(story.named("Rings"));
}

// With footage that the sheet picks from, Return on a moment makes its
// stack, and the drawer turns to the first stack made.
TEST(CoverageFlow, MakingStacksShowsTheFirstStackMadeInTheDrawer) {
    StoryArea story;
    story.indexedClip("A.mov", std::vector(3, std::vector<float>(StudioStore::vectorValues, 0.0f)));
    // Words alone would be judged by a picture model the test studio lacks;
    // a filter picks the footage's shots without one.
    story.service.thread.run(
        [&] { addMoment(*story.service.studio, story.project, "Beach", std::string("kind:video"), std::nullopt, {}); });
    story.loadToEnd();
    story.quiet();
    // rowOf answers -1 for a missing moment, so this is checked before it is used as an index. The
    // picks are checked too, as Return on a moment without picks makes nothing.
    const int row = story.rowOf("Beach");
    ASSERT_GE(row, 0);
    ASSERT_FALSE(std::get<MomentCoverage>(story.view.state.rows[std::size_t(row)]).picks.empty());
    const std::vector<Stack> before =
        story.service.thread.run([&] { return stacks(*story.service.store, story.project); });

    // Selecting the row sets off a search, and the end of that search clears the status line. It
    // has to be over before Return, or the message about the stacks could be wiped before it is
    // read.
    story.select({row});
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return !story.host.searches.empty() && !story.host.searches.back().isEmpty(); }));
    story.quiet();
    story.press(Qt::Key_Return);
    ASSERT_TRUE(testing::processEventsUntil([&] { return story.runs("make_stacks") == 1; }));
    ASSERT_TRUE(testing::processEventsUntil([&] { return !story.status().isEmpty(); }));
    const std::vector<Stack> made =
        story.service.thread.run([&] { return stacks(*story.service.store, story.project); });
    // The moments of no part of the day go to the stack of selects.
    const auto selects = std::find_if(made.begin(), made.end(), [](const Stack& stack) { return stack.chapter; });
    ASSERT_NE(selects, made.end());
    const auto picked = static_cast<std::int64_t>(
        story.service.thread.run([&] { return ranges(*story.service.store, selects->id).size(); }));
    EXPECT_GT(picked, 0);
    EXPECT_EQ(story.status(), QString::fromStdString(MakeStacksReport::summary({*selects}, picked, 0)));
    EXPECT_EQ(story.host.stacksShown, std::vector{selects->id});
    EXPECT_TRUE(std::ranges::none_of(before, [&](const Stack& stack) { return stack.id == selects->id; }))
        << "a stack made now";
}

TEST(CoverageFlow, RejectingSuggestionsSaysHowManyAndRefreshes) {
    StoryArea story;
    story.loadToEnd();
    std::vector<Suggestion> three;
    for (const char* name : {"A.mov", "B.mov", "C.mov"}) {
        Suggestion shot = testing::suggestion(RejectReason::whip, 0, 1);
        // The suggestions carry the IDs of shots that exist in the store, because the rejection is
        // written there. The sheet itself never showed them: the handler is called directly with
        // the three.
        shot.shot.id = story.shot(name);
        three.push_back(shot);
    }
    // Noted before the rejection, so that a load begun afterwards can be told from earlier ones.
    // More than one may follow, hence only a greater number is asked for.
    const std::int64_t loads = story.flow.loadsStarted;
    story.view.actions.onRejectSuggested(three);
    ASSERT_TRUE(testing::processEventsUntil([&] { return story.status() == "rejected 3 shots"; }));
    story.settle();
    EXPECT_GT(story.flow.loadsStarted, loads);
    // Reads the store, since the status text alone would not show that all three shots were
    // marked.
    EXPECT_EQ(story.service.thread.run(
                  [&] { return scalarCount(*story.service.store, "SELECT count(*) FROM shot WHERE rejected = 1"); }),
              3);
}

TEST(CoverageFlow, TheShotListIsEditedAsTextAndTheChangeTold) {
    StoryArea story;
    story.own("Vows");
    story.own("Toast");
    story.loadToEnd();
    QTest::mouseClick(story.view.editList, Qt::LeftButton);
    // The list comes from the studio, so the editor opens some time after the click.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !story.view.editor->isHidden(); }));
    const QString listed = story.view.editor->text();
    EXPECT_EQ(listed.toStdString(),
              story.service.thread.run([&] { return shotList(*story.service.studio, story.project); }));
    EXPECT_TRUE(story.view.table->isHidden());
    // Filling the editor must leave nothing to undo: if it did, Ctrl+Z straight after opening
    // would empty the list.
    QTest::keyClick(story.view.editor->textView, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(story.view.editor->text(), listed);

    // Sets the text, applies it with Ctrl+Return and waits for the outcome. The status is first
    // given a marker, because a list without changes ends with an empty status, which could not be
    // told from one that was never set. The timing row shows that the command ran, also for the
    // list that cannot be stored.
    const auto apply = [&](const QString& text) {
        const std::int64_t before = story.runs("set_shot_list");
        story.host.showStatus("before");
        story.view.editor->setText(text);
        QTest::keyClick(story.view.editor->textView, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_TRUE(testing::processEventsUntil([&] { return story.status() != "before"; })) << text.toStdString();
        EXPECT_GT(story.runs("set_shot_list"), before);
    };
    // The two own rows swapped.
    QStringList lines = listed.split('\n');
    // Qt matches the expression against the whole line, so it needs the .* on both sides to find a
    // name within one.
    const auto vows = lines.indexOf(QRegularExpression(".*Vows.*"));
    const auto toast = lines.indexOf(QRegularExpression(".*Toast.*"));
    ASSERT_GE(vows, 0);
    ASSERT_GE(toast, 0);
    // Whole lines change places, so the same moments stay and only their order differs. The status
    // must speak of a new order and not of moments added or removed.
    lines.swapItemsAt(vows, toast);
    apply(lines.join('\n'));
    EXPECT_EQ(story.status(), "Moments reordered");
    EXPECT_TRUE(story.view.editor->isHidden());
    EXPECT_TRUE(story.view.table->hasFocus());

    // Applying a list closes the editor, so it is opened again before each further edit and filled
    // with the list as it now stands.
    story.flow.editShotList();
    ASSERT_TRUE(testing::processEventsUntil([&] { return !story.view.editor->isHidden(); }));
    QStringList changed = story.view.editor->text().split('\n');
    // Toast's line goes and two new ones come, which gives "2 added, 1 removed". Vows stays as it
    // was and is not mentioned.
    changed.removeAt(changed.indexOf(QRegularExpression(".*Toast.*")));
    changed << "- Cake cutting"
            << "- Bouquet toss";
    apply(changed.join('\n'));
    EXPECT_EQ(story.status(), "Moments 2 added, 1 removed");

    story.flow.editShotList();
    ASSERT_TRUE(testing::processEventsUntil([&] { return !story.view.editor->isHidden(); }));
    // Applies the text just as it was opened, which changes nothing and so leaves the status
    // empty.
    apply(story.view.editor->text());
    EXPECT_EQ(story.status(), "");

    // A list the studio cannot store keeps the editor and the user's text.
    story.flow.editShotList();
    ASSERT_TRUE(testing::processEventsUntil([&] { return !story.view.editor->isHidden(); }));
    // The rename comes after the editor has opened, since reading the list needs the table as
    // well. From here on, storing any list fails.
    story.service.thread.run(
        [&] { story.service.store->connection()->run("ALTER TABLE moment RENAME TO moment_gone"); });
    apply("- Something new");
    EXPECT_FALSE(story.status().isEmpty());
    EXPECT_FALSE(story.view.editor->isHidden());
    EXPECT_EQ(story.view.editor->text(), "- Something new");
    // Escape leaves the editor without applying, which is the way back to the table when a list
    // cannot be stored.
    QTest::keyClick(story.view.editor->textView, Qt::Key_Escape);
    EXPECT_TRUE(story.view.editor->isHidden());
    EXPECT_FALSE(story.view.table->isHidden());
}

TEST(CoverageFlow, SwappingPutsTheShownAlternateIntoTheSelect) {
    StoryArea story;
    const ShotID first = story.shot("A.mov");
    const ShotID second = story.shot("B.mov");
    // The select is a range in a stack that shows the first shot from 0 to 2. Its ID stays the
    // same through the swap, so the test can follow it.
    const RangeID select = story.service.thread.run([&] {
        const Stack stack = insertStack(*story.service.store, story.project, "Selects", std::nullopt);
        return insertRange(*story.service.store, stack.id, first, {0, 2}, std::nullopt, std::nullopt, std::nullopt).id;
    });
    // Reads the range from the store on each call, so the answer is what was stored and not what
    // the host or the flow holds.
    const auto shotOf = [&] {
        return story.service.thread.run([&] { return range(*story.service.store, select)->shotID; });
    };
    Alternate current;
    current.shot.id = first;
    current.isCurrent = true;
    Alternate other;
    other.shot.id = second;
    other.clip.filename = "B.mov";
    other.range = {1, 3};

    // Nothing to swap into, or the select itself shown: nothing happens.
    story.host.alternate = std::nullopt;
    story.flow.swapAlternate();
    story.host.alternate = std::pair(select, current);
    story.flow.swapAlternate();
    // Time for a wrongly started change to reach the studio. Only then do the unchanged shot and
    // the zero runs of set_range show that neither call did anything.
    story.quiet();
    EXPECT_EQ(shotOf(), first);
    EXPECT_EQ(story.runs("set_range"), 0);

    // Now the host names a select and an alternate that is not the current one, so the swap goes
    // ahead. The status takes the file name from the alternate, and the select now points to the
    // second shot.
    story.host.alternate = std::pair(select, other);
    story.flow.swapAlternate();
    ASSERT_TRUE(testing::processEventsUntil([&] { return story.status() == "swapped in B.mov"; }));
    EXPECT_EQ(shotOf(), second);
}

} // namespace
} // namespace tarnix
