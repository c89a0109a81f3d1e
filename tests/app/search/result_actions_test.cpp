/*
 * Runs the actions on the chosen result, namely reject, more like this, show takes, keep and drag,
 * against a fixture window with a store and a studio thread. An action changes the grid or the
 * query field right away on the test's thread, while its command runs on the studio's thread and
 * answers through the event loop. Immediate effects are therefore checked directly, later ones
 * after processEventsUntil, and the store is read through service.thread.run. The host stands for
 * the rest of the window: tests set its stack, marks and drawer as input and read its counters and
 * status as output.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "actions_fixture.h"
#include "app/kit/theme.h"
#include "app/pieces/nle_drag.h"
#include "core/stacks/stack_commands.h"
#include "core/studio/user_message.h"
#include "store/feedback.h"
#include "store/sqlite_error.h"
#include "store/stacks.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "support/gate.h"

namespace tarnix {
namespace {

using testing::ActionsArea;
using testing::processEventsUntil;

// The second result standing for itself and the two after it, which also
// show as cells of their own.
std::vector<ShotResult> withTakes(std::vector<ShotResult> list, bool rejected) {
    // The flags are set before the takes are copied, so the folded copies carry the same flag as
    // the cells. The list needs at least four results.
    for (ShotResult& result : list) result.shot.rejected = rejected;
    list[1].takes = {list[2], list[3]};
    return list;
}

void showWithSecondChosen(ActionsArea& window, std::vector<ShotResult> list) {
    window.grid.setResults(std::move(list), EmptyStateView::NoMatch{}, true);
    window.grid.moveSelection(1);
}

std::vector<RecentTiming> timings(ActionsArea& window, std::string_view action) {
    // The store is read on the studio's thread; run waits for the lambda and hands its value back.
    return window.service.thread.run([&] { return recentTimings(*window.service.store, action, 10); });
}

TEST(ResultActions, RejectTakesTheResultAndItsTakesOutBeforeTheCommandAndTheSameKeyUnrejectsThem) {
    ActionsArea window;
    const std::vector<ShotResult> found = window.grid.results();
    showWithSecondChosen(window, withTakes(found, false));
    const std::vector<ShotID> before = window.shownShots();
    const std::vector<ShotID> group{before[1], before[2], before[3]};

    // The studio is busy: the cells still leave at the key press.
    testing::Gate busy;
    busy.hold();
    QObject receiver;
    // Occupies the studio's thread: the call stops at the held gate, and awaitArrivals makes sure
    // it has got there before the reject is asked for. Without that wait the command might run
    // first, and the test would not show that the cells leave ahead of it.
    window.service.link->call(
        receiver, [&](Studio&) { busy.pass(); }, [] {});
    ASSERT_TRUE(busy.awaitArrivals(1));
    window.actions.rejectSelected();
    // The takes at 2 and 3 leave along with the chosen result at 1, although they also stood as
    // cells of their own. The selection keeps its place, which now holds the former fifth result.
    EXPECT_EQ(window.shownShots(), (std::vector<ShotID>{before[0], before[4], before[5]}));
    EXPECT_EQ(window.grid.selectedResult()->shot.id, before[4]) << "the result that took its place";
    // at() throws for a shot that is missing, so this also proves that all three are entered. The
    // value is 0 while the command is out and has become 1 once it is answered.
    for (const ShotID shot : group) EXPECT_EQ(window.flow.pendingRejects().at(shot), 0);
    // The reject is queued behind the held call, so the wait below could not end without this
    // release.
    busy.release();

    ASSERT_TRUE(processEventsUntil([&] {
        return std::ranges::all_of(group, [&](ShotID shot) { return window.flow.pendingRejects().at(shot) == 1; });
    }));
    for (const ShotID shot : group) EXPECT_TRUE(window.rejectedInStore(shot));
    const std::vector<RecentTiming> rejects = timings(window, "reject_shots");
    ASSERT_EQ(rejects.size(), 1U) << "one command for the three";
    EXPECT_EQ(rejects[0].detail, "3");

    // The same group shown rejected: the key brings all three back.
    window.flow.rejectsIndexed();
    // The flags in the shown list decide which way the key works, so the list is marked rejected
    // by hand to match what the store now holds.
    showWithSecondChosen(window, withTakes(found, true));
    ASSERT_TRUE(allTakesRejected(*window.grid.selectedResult()));
    window.actions.rejectSelected();
    ASSERT_TRUE(processEventsUntil([&] { return timings(window, "unreject_shots").size() == 1; }));
    for (const ShotID shot : group) EXPECT_FALSE(window.rejectedInStore(shot));
    EXPECT_EQ(timings(window, "unreject_shots")[0].detail, "3");
}

TEST(ResultActions, ARefusedRejectShowsTheSentenceUntilTheForcedSearchBringsTheShotsBack) {
    ActionsArea window;
    window.service.thread.run([&] {
        // The trigger aborts each update of a shot, so the refusal comes from the database itself
        // and takes the path of a real failure.
        window.service.store->connection()->run(
            "CREATE TRIGGER refuse BEFORE UPDATE ON shot BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    });
    // The forced search waits until the sentence has been seen.
    testing::Gate answer;
    answer.hold();
    // The fixture's own search command is kept and called behind the gate. The search still gives
    // its true answer, but only once the test releases it.
    const auto real = window.flow.command();
    window.flow.setCommand([&](Studio& studio, const SearchRequest& ask) {
        answer.pass();
        return real(studio, ask);
    });
    const ShotID chosen = window.grid.selectedResult()->shot.id;
    window.actions.rejectSelected();
    // One of the six cells has left already, before the studio has refused anything.
    EXPECT_EQ(window.grid.results().size(), 5U);
    ASSERT_TRUE(processEventsUntil([&] { return !window.host.status.isEmpty(); }));
    // SQLite refuses the update as a constraint (19).
    EXPECT_EQ(window.host.status.toStdString(), userMessage(std::make_exception_ptr(SQLiteError(19, "disk is full"))));
    // The pending entry goes with the refusal, ahead of the search's answer, which is still held
    // at the gate.
    EXPECT_TRUE(window.flow.pendingRejects().empty());

    answer.release();
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().size() == 6; }));
    EXPECT_EQ(window.host.status, "") << "the answer clears the line";
    EXPECT_FALSE(window.rejectedInStore(chosen));
}

TEST(ResultActions, RewritingTheQueryAroundAShotKeepsWordsNegationsAndFilters) {
    struct Case {
        const char* query;
        const char* word;
        std::int64_t shot;
        const char* expected;
    };
    // The result is words and negations in their order, then the filters, then the new token. So
    // camera:"Sony A7" moves behind -Rain, with quotes and capitals kept. An earlier like: or
    // takes: gives way to the new one, as like:12 does to like:40, a sort: is dropped, and an
    // empty query yields the token alone.
    const Case cases[] = {
        {"sunset -rain camera:A like:12", "like:", 40, "sunset -rain camera:A like:40"},
        {"sunset sort:newest", "like:", 40, "sunset like:40"},
        {"takes:7 dusk -wind", "takes:", 9, "dusk -wind takes:9"},
        {"", "like:", 3, "like:3"},
        {"camera:\"Sony A7\" \"golden hour\" -Rain", "like:", 5, "\"golden hour\" -Rain camera:\"Sony A7\" like:5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResultActions::queryAround(c.query, c.word, ShotID{c.shot}).toStdString(), c.expected) << c.query;
}

TEST(ResultActions, MoreLikeThisAndShowTakesSearchAtOnce) {
    ActionsArea window;
    const ShotID chosen = window.grid.selectedResult()->shot.id;
    const std::string id = std::to_string(chosen.raw);
    const Shot select = window.grid.results().back().shot;
    window.field.setText("beach -rain camera:A like:12");
    // Searches are counted from here, so that the action is seen to ask just once more.
    const std::size_t asks = window.asks().size();
    window.actions.moreLikeThis();
    EXPECT_EQ(window.field.text().toStdString(), "beach -rain camera:A like:" + id);
    ASSERT_TRUE(processEventsUntil([&] { return window.asks().size() == asks + 1; }));
    EXPECT_EQ(window.asks().back().query, "beach -rain camera:A like:" + id);

    // A select chosen in the open drawer is the shot to look like.
    window.host.drawerIsOpen = true;
    // The last result's shot serves as the select, so its id differs from the chosen result's and
    // shows which of the two was taken.
    window.host.select = select;
    window.host.stackKeys = true;
    window.actions.moreLikeThis();
    const std::string likeSelect = "beach -rain camera:A like:" + std::to_string(select.id.raw);
    EXPECT_EQ(window.field.text().toStdString(), likeSelect);
    ASSERT_TRUE(processEventsUntil([&] { return window.asks().back().query == likeSelect; }));
    window.host.stackKeys = false;

    // One take: nothing. Folded takes: "takes:" and a search at once.
    window.field.setText("beach");
    window.flow.runSearch(true);
    // The search has to be answered before the count below is taken; if it were still on its way,
    // it could pass for one started by showTakes.
    ASSERT_TRUE(processEventsUntil([&] { return window.flow.shownQuery() == QString("beach"); }));
    const std::size_t shown = window.asks().size();
    window.actions.showTakes();
    // There is no event to wait for when nothing should happen, so a stray search gets 50 ms to
    // show itself.
    QTest::qWait(50);
    EXPECT_EQ(window.field.text(), "beach");
    EXPECT_EQ(window.asks().size(), shown);
    showWithSecondChosen(window, withTakes(window.grid.results(), false));
    const std::string leader = std::to_string(window.grid.selectedResult()->shot.id.raw);
    window.actions.showTakes();
    EXPECT_EQ(window.field.text().toStdString(), "beach takes:" + leader);
    ASSERT_TRUE(processEventsUntil([&] { return window.asks().size() == shown + 1; }));
}

TEST(ResultActions, KeepAddsTheShownRangeReloadsTheDrawerFlashesTheFilmstripAndMovesOn) {
    ActionsArea window;
    // The motion setting belongs to Theme, not to this window, so its value is kept here and put
    // back at the end.
    const bool reduced = Theme::reduceMotion();
    Theme::setReduceMotion(true);
    const Stack stack =
        window.service.thread.run([&] { return createStack(*window.service.studio, window.project, "Selects"); });
    // References, not copies: they follow the host's counters through the whole test.
    const int& reloads = window.host.stackReloads;
    const int& layers = window.host.layersMade;
    // Each landing flashes the filmstrip's last frame, and flies the picture
    // when one came.
    const std::vector<bool>& landings = window.host.landings;
    const auto ranges = [&] {
        // The qualified name is needed because the lambda is itself called `ranges` and hides the
        // function.
        return window.service.thread.run([&] { return tarnix::ranges(*window.service.store, stack.id); });
    };

    // Without a current stack nothing happens.
    window.host.stack.reset();
    window.actions.addShownRangeToStack();
    QTest::qWait(50);
    EXPECT_EQ(window.grid.selectedIndex(), 0);
    EXPECT_TRUE(ranges().empty());
    EXPECT_EQ(reloads, 0);

    window.host.stack = stack;
    const ShotResult first = window.grid.results()[0];
    // Starting 0.2 after the shot does makes the marked range differ from the shot's own, so the
    // stored range shows which one was used.
    window.host.marked = TimeRange{first.shot.range.start + 0.2, first.shot.range.end};
    window.actions.addShownRangeToStack();
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.selectedIndex() == 1; }));
    ASSERT_EQ(ranges().size(), 1U);
    EXPECT_EQ(ranges()[0].shotID, first.shot.id);
    EXPECT_NEAR(ranges()[0].range.start, first.shot.range.start + 0.2, 1e-9);
    EXPECT_NEAR(ranges()[0].range.end, first.shot.range.end, 1e-9);
    const auto feedback = window.service.thread.run([&] { return feedbackForQuery(*window.service.store, "beach"); });
    EXPECT_EQ(feedback, (std::vector<std::pair<ShotID, bool>>{{first.shot.id, true}})) << "found by the last query";
    EXPECT_EQ(reloads, 1);
    // The landing is told even when nothing flies: the host is handed an empty layer and notes
    // false.
    EXPECT_EQ(landings, std::vector<bool>{false}) << "nothing flies with reduced motion";
    EXPECT_EQ(layers, 0);

    // With motion, the shot's picture flies to where the select landed.
    Theme::setReduceMotion(false);
    window.actions.addShownRangeToStack();
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.selectedIndex() == 2; }));
    // A single layer over both keeps, so only the one with motion made a picture.
    EXPECT_EQ(layers, 1);
    EXPECT_EQ(landings, (std::vector<bool>{false, true}));
    Theme::setReduceMotion(reduced);
}

TEST(ResultActions, ADraggedHitCarriesTheViewersMarksElseItsHitRangeElseItsShotsRange) {
    ActionsArea window;
    std::vector<ShotResult> list = window.grid.results();
    list[1].hitRange = TimeRange{list[1].shot.range.start + 0.1, list[1].shot.range.start + 0.4};
    window.grid.setResults(list, EmptyStateView::NoMatch{}, true);
    // Only the first result is shown in the viewer, so the marks count for row 0 alone, though
    // they stay set for all the drags below.
    window.host.shown = list[0];
    window.host.marked = TimeRange{list[0].shot.range.start + 0.25, list[0].shot.range.start + 0.75};
    const auto carried = [&](int row) {
        const std::unique_ptr<NLEDrag> writer = window.grid.pasteboardWriter(row);
        return QJsonDocument::fromJson(writer->data(NLEDrag::shotType)).object();
    };
    struct Case {
        int row;
        TimeRange range;
    };
    // One row for each step of the choice: row 0 is the shown shot and carries the marks, 0.25 to
    // 0.75 after its start; row 1 is not shown and falls back to its hit range; row 2 falls back
    // to the whole shot.
    const Case cases[] = {
        {0, *window.host.marked},
        {1, *list[1].hitRange},
        {2, list[2].shot.range},
    };
    for (const Case& c : cases) {
        const QJsonObject pick = carried(c.row);
        EXPECT_EQ(pick.value("shot").toInteger(), list[std::size_t(c.row)].shot.id.raw) << c.row;
        EXPECT_DOUBLE_EQ(pick.value("in").toDouble(), c.range.start) << c.row;
        EXPECT_DOUBLE_EQ(pick.value("out").toDouble(), c.range.end) << c.row;
    }
    // Six results fill rows 0 to 5, so 6 is the first row past the end and gives no drag.
    EXPECT_FALSE(window.grid.pasteboardWriter(6));
    // The drags' exports start on the next turn, through this window's link.
    QTest::qWait(20);
}

} // namespace
} // namespace tarnix
