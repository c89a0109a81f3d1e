/*
 * Runs the search flow inside a whole search area over a real studio, and checks what typing,
 * scrolling, rejecting and pressing chips lead to; one test needs the strip alone. A run takes the
 * field's text through the flow's command to the studio thread, where the request is recorded, and
 * its answer comes back through the event loop to the grid, the strip and the empty state. So the
 * tests wait with processEventsUntil for the state they need and use asks() to count searches. To
 * show that nothing more happens, they wait a fixed time instead.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <chrono>

#include "app/english_locale.h"
#include "core/studio/user_message.h"
#include "search_fixture.h"
#include "store/sqlite_error.h"
#include "store/usage.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;
using testing::SearchArea;

// Counts the searches the store has timed, read on the studio thread like other store work here.
// The caller compares two readings, so what was timed earlier does not matter.
std::size_t searchTimings(SearchArea& window) {
    return window.service.thread.run([&] { return recentTimings(*window.service.store, "search", 50).size(); });
}

// Scrolls the grid to its end and waits until that many searches have
// been answered.
bool scrollToEndUntil(SearchArea& window, std::size_t asks) {
    // A scroll bar reports its value only when it changes, so one already at its end would stay
    // silent if set to the maximum again. Stepping one short first makes the second call a real
    // move.
    QScrollBar* bar = window.grid.collectionView->verticalScrollBar();
    bar->setValue(bar->maximum() - 1);
    bar->setValue(bar->maximum());
    // The number covers all searches since the window was made, not just new ones. A request is
    // recorded before it is answered, so the count alone would let the caller go on while the page
    // is still loading.
    return processEventsUntil([&] { return window.asks().size() == asks && !window.flow.loadingMore(); });
}

TEST(SearchFlow, TypingAWordSendsOneSearchAfterTheLastKeyAndSelectsTheFirstResult) {
    SearchArea window;
    window.addClip("beach.mov", 4);
    window.loadProjects();
    window.field.textView->setFocus();
    const std::size_t before = searchTimings(window);
    std::optional<std::chrono::steady_clock::time_point> asked;
    // The old command is kept and called because it is the one that records requests; without it
    // asks() would be empty at the end.
    const auto real = window.flow.command();
    window.flow.setCommand([&](Studio& studio, const SearchRequest& ask) {
        asked = std::chrono::steady_clock::now();
        return real(studio, ask);
    });
    // The keys of a burst, with no turn of the events between them: a
    // wait between them, stretched on a loaded machine, could outlast the
    // pause the search waits for.
    QTest::keyClicks(window.field.textView, "beach");
    // Taken once the last key has been handled, so the flow's pause cannot have begun later than
    // this, and the measured gap is never longer than the true one.
    const auto lastKey = std::chrono::steady_clock::now();
    ASSERT_TRUE(processEventsUntil([&] { return window.flow.shownQuery() == QString("beach"); }));
    ASSERT_FALSE(window.grid.results().empty());
    ASSERT_TRUE(asked);
    EXPECT_GE(std::chrono::duration<double>(*asked - lastKey).count(), 0.1) << "it waits for the typing to stop";
    // Leaves time for a second search to show up, should an earlier key have started one, before
    // the counts are read.
    QTest::qWait(200);
    EXPECT_EQ(searchTimings(window) - before, 1U) << "one search for the burst";
    EXPECT_EQ(window.grid.selectedIndex(), 0);
    EXPECT_EQ(window.asks().size(), 1U);
    EXPECT_EQ(window.flow.shownQuery(), QString("beach"));
}

// The host hears of an edit within the key press itself, while the flow takes the text up a turn
// of the events later. The "b" the window took still stands in the field, which is why the next
// edit is searched as "be".
TEST(SearchFlow, AnEditGoesToTheWindowFirstAndSearchesOnTheNextTurnUnlessTheWindowTookIt) {
    SearchArea window;
    window.addClip("beach.mov", 2);
    window.loadProjects();
    window.field.textView->setFocus();

    window.host.editsSearch = false;
    QTest::keyClick(window.field.textView, 'b');
    QApplication::processEvents();
    EXPECT_EQ(window.host.edits, 1);
    EXPECT_EQ(window.flow.lastQuery(), QString()) << "the window took the edit for itself";

    window.host.editsSearch = true;
    QTest::keyClick(window.field.textView, 'e');
    EXPECT_EQ(window.host.edits, 2);
    EXPECT_EQ(window.flow.lastQuery(), QString()) << "the search waits a turn";
    QApplication::processEvents();
    EXPECT_EQ(window.flow.lastQuery(), QString("be"));
}

// One clip of 60 shots and eight of 80 make the 700 expected. The 60 alone have camera A, so that
// the filter at the end matches exactly one page.
TEST(SearchFlow, ScrollingToTheEndAsksForTheNextPagesKeepingTheSelectionAndScroll) {
    SearchArea window;
    window.addClip("A.mov", 60, "A");
    for (const char* name : {"B0.mov", "B1.mov", "B2.mov", "B3.mov", "B4.mov", "B5.mov", "B6.mov", "B7.mov"})
        window.addClip(name, 80);
    window.loadProjects();
    window.flow.runSearch(true);
    // Browsing without a query, the studio answers every match at once.
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().size() == 700; }));
    EXPECT_EQ(window.flow.lastMatching(), 700);
    window.grid.moveSelection(40);
    // Kept by shot id and not by index, since an index would still look right if an answer put
    // another shot in its place.
    const ShotID chosen = window.grid.selectedResult()->shot.id;

    ASSERT_TRUE(scrollToEndUntil(window, 2));
    QScrollBar* bar = window.grid.collectionView->verticalScrollBar();
    const int scrolled = bar->value();
    EXPECT_EQ(window.grid.selectedResult()->shot.id, chosen);
    ASSERT_TRUE(scrollToEndUntil(window, 3));
    EXPECT_EQ(window.grid.selectedResult()->shot.id, chosen);
    // The grid holds 700 results before and after, so its end has not moved; an equal value means
    // the answer did not throw the scroll back.
    EXPECT_EQ(bar->value(), scrolled);
    std::vector<std::pair<std::int64_t, std::int64_t>> pages;
    for (const SearchRequest& ask : window.asks()) pages.emplace_back(ask.above, ask.limit);
    EXPECT_EQ(pages, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 60}, {240, 60}, {480, 60}}));

    // Sixty shown of sixty matching: nothing more to load.
    window.field.setText("camera:A");
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.flow.shownQuery() == QString("camera:A"); }));
    EXPECT_EQ(window.grid.results().size(), 60U);
    EXPECT_EQ(window.asks().back().above, 0) << "a new text starts at the top";
    const std::size_t asks = window.asks().size();
    bar->setValue(bar->maximum());
    QTest::qWait(100);
    EXPECT_EQ(window.asks().size(), asks);
    EXPECT_FALSE(window.flow.loadingMore());
}

// The steps share one window and build on each other. Without projects a run must not reach the
// studio at all; with projects but none picked it does, and the message follows from the answer.
TEST(SearchFlow, EmptyStatesSayWhyNothingShows) {
    SearchArea window;
    window.addClip("beach.mov", 3);
    const EmptyStateView& empty = *window.grid.empty;

    // No projects read yet, then a studio without projects: no search.
    window.flow.runSearch(true);
    EXPECT_EQ(empty.state(), EmptyStateView::State(EmptyStateView::FirstRun{}));
    window.host.all = {};
    window.host.loaded = true;
    window.flow.runSearch(true);
    EXPECT_EQ(empty.state(), EmptyStateView::State(EmptyStateView::FirstRun{}));
    EXPECT_FALSE(empty.isHidden());
    QTest::qWait(50);
    EXPECT_TRUE(window.asks().empty());

    // Picked projects, no current one and none picked.
    Project unpicked = window.service.thread.run([&] { return tarnix::projects(*window.service.store).front(); });
    // Cleared in the host's copy here and in the store below, so that window and studio agree that
    // no project is picked.
    unpicked.inSearch = false;
    window.service.thread.run([&] { tarnix::setProjectInSearch(*window.service.store, unpicked.id, false); });
    window.host.all = {unpicked};
    window.host.focus = SearchFocus::picked;
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.asks().size() == 1; }));
    // A second wait is needed because the request is recorded before its answer can reach the
    // grid.
    ASSERT_TRUE(processEventsUntil(
        [&] { return empty.state() == EmptyStateView::State(EmptyStateView::NoProjectsInSearch{}); }));

    // Nothing matches.
    window.loadProjects();
    // The stored project is still not picked, but this focus searches the current project, so the
    // empty grid is due to the query alone.
    window.host.focus = SearchFocus::project;
    window.field.setText("camera:Nobody");
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return empty.state() == EmptyStateView::State(EmptyStateView::NoMatch{}); }));
    EXPECT_EQ(empty.title->text(), "No shots match");

    // A failing store: its sentence, and the facets of the last good answer.
    window.field.setText("");
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().size() == 3; }));
    const std::vector<Facet> facets = window.flow.lastFacets();
    ASSERT_FALSE(facets.empty());
    // This command takes the place of the recording one without calling it, so asks() no longer
    // grows from here on.
    window.flow.setCommand(
        [](Studio&, const SearchRequest&) -> SearchAnswer { throw SQLiteError(10, "disk I/O error"); });
    const QString sentence =
        QString::fromStdString(userMessage(std::make_exception_ptr(SQLiteError(10, "disk I/O error"))));
    window.field.setText("beach");
    window.flow.runSearch(true);
    ASSERT_TRUE(
        processEventsUntil([&] { return empty.state() == EmptyStateView::State(EmptyStateView::Message{sentence}); }));
    EXPECT_TRUE(window.grid.results().empty());
    EXPECT_EQ(window.flow.lastFacets(), facets);
    // The failed run does not count as shown: the last text answered was the empty one, not
    // "beach".
    EXPECT_EQ(window.flow.shownQuery(), QString(""));
}

// The test tells the flow of rejects but never rejects a shot in the store, so the studio goes on
// answering with all four. A shot missing from the grid is therefore hidden by the flow's own
// marks, which pendingRejects lists with 0 while a reject is on its way.
TEST(SearchFlow, RejectedShotsStayHiddenUntilAnAnswerReflectsTheReject) {
    SearchArea window;
    const std::vector<ShotID> shots = window.addClip("beach.mov", 4);
    window.loadProjects();
    // The first search loads the index, and an index change lets go of
    // every reject already handed to a search: the rejects below start
    // after it.
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().size() == 4; }));
    window.flow.rejectSent({shots[1]});
    window.flow.rejectStored({shots[1]});
    window.flow.runSearch(true);
    // The mark of shot 1 still hides it in this answer and is let go by the same answer. Later
    // answers then show the shot again if the studio returns it, which the next run makes visible.
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().size() == 3; }));
    EXPECT_TRUE(window.flow.pendingRejects().empty()) << "the answer of a run started after the reject";

    window.flow.rejectSent({shots[2]});
    window.flow.runSearch(true);
    // Looks for the id because the count cannot tell the two answers apart: the grid goes from
    // shots 0, 2 and 3 to shots 0, 1 and 3, three both times.
    const auto shows = [&](ShotID shot) {
        return std::ranges::any_of(window.grid.results(), [&](const ShotResult& r) { return r.shot.id == shot; });
    };
    ASSERT_TRUE(processEventsUntil([&] { return shows(shots[1]); }));
    EXPECT_FALSE(shows(shots[2]));
    EXPECT_EQ(window.flow.pendingRejects().at(shots[2]), 0) << "still on its way";
}

// Shot 0 is sent twice and stored once, which leaves it at 1, and the failure of the other reject
// must not touch that. Shot 1 is sent once and never stored, so the failure removes its entry. No
// search is run, as the marks live in the flow.
TEST(SearchFlow, AFailedRejectLetsGoOnlyOfTheMarksStillOnTheirWay) {
    SearchArea window;
    const std::vector<ShotID> shots = window.addClip("beach.mov", 3);
    // The first reject of shot 0 is on its way when a second one of it is
    // stored; shot 1's only reject is on its way.
    window.flow.rejectSent({shots[0], shots[1]});
    window.flow.rejectSent({shots[0]});
    window.flow.rejectStored({shots[0]});

    window.flow.rejectFailed({shots[0], shots[1]});
    EXPECT_EQ(window.flow.pendingRejects().at(shots[0]), 1) << "the stored reject still hides it";
    EXPECT_FALSE(window.flow.pendingRejects().contains(shots[1])) << "a reject that never happened hides nothing";
}

TEST(SearchFlow, AChipPressedAndReleasedInsideAddsItsTokenAndSearchesOnce) {
    // The visible count is grouped as the locale has it, "1,234" for 1234, so the locale is
    // pinned. The accessible name is expected with plain digits.
    const testing::English english;
    SearchArea window;
    window.addClip("beach.mov", 4);
    window.loadProjects();
    window.field.setText("beach");
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.flow.shownQuery() == QString("beach"); }));
    const std::size_t asks = window.asks().size();

    SteeringStrip& strip = window.strip;
    // The chip is put in by hand with an invented count, which four shots of footage could never
    // give.
    strip.update("4 shots", {Steer{"text", "no", 1234, "text:no", Completion::Kind::value}});
    ASSERT_EQ(strip.chipViews().size(), 1U);
    SteerChip& chip = *strip.chipViews().front();
    QTextDocument shown;
    shown.setHtml(chip.text->text());
    EXPECT_EQ(shown.toPlainText(), "no on-screen text  1,234");
    EXPECT_EQ(chip.accessibleName(), "no on-screen text, 1234 shots");
    EXPECT_EQ(chip.toolTip(), "text:no");

    QTest::mousePress(&chip, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(chip.pressed);
    // Letting go 40 pixels left of the chip takes the press back: neither the text nor the number
    // of searches may change, even after the wait.
    QTest::mouseRelease(&chip, Qt::LeftButton, {}, QPoint(-40, 5));
    EXPECT_FALSE(chip.pressed);
    QTest::qWait(200);
    EXPECT_EQ(window.field.text(), "beach");
    EXPECT_EQ(window.asks().size(), asks);

    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(window.field.text(), "beach text:no ");
    ASSERT_TRUE(processEventsUntil([&] { return window.asks().size() == asks + 1; }));
    // Adding the token changes the field's text, which could also pass for an edit and start a
    // second search after the pause; the wait would bring that to light.
    QTest::qWait(200);
    EXPECT_EQ(window.asks().size(), asks + 1);
    EXPECT_EQ(window.asks().back().query, "beach text:no ");
}

// Speech the transcript holds and speech the sound detector heard both
// read "speech": such chips read as the tokens they add.
TEST(SearchFlow, ChipsThatWouldReadAlikeReadAsTheirTokens) {
    const testing::English english;
    SteeringStrip strip;
    const auto steer = [](std::string attribute, std::string value, std::int64_t count) {
        return Steer{attribute, value, count, attribute + ":" + value, Completion::kindOfAttribute(attribute)};
    };
    // Nothing else reads "A", so the camera chip keeps its short form: the change to tokens must
    // touch the clashing chips alone.
    strip.update("9 shots", {steer("speech", "yes", 2), steer("sound", "speech", 2), steer("camera", "A", 4)});
    QStringList texts;
    QStringList names;
    for (const SteerChip* chip : strip.chipViews()) {
        QTextDocument shown;
        shown.setHtml(chip->text->text());
        texts << shown.toPlainText();
        names << chip->accessibleName();
    }
    EXPECT_EQ(texts, (QStringList{"speech:yes  2", "sound:speech  2", "A  4"}));
    EXPECT_EQ(names, (QStringList{"speech:yes, 2 shots", "sound:speech, 2 shots", "A, 4 shots"}));
}

TEST(SearchFlow, TheStripSummarisesTheAnswerAndHidesItsSummaryForAnEmptyQuery) {
    SearchArea window;
    window.addClip("beach.mov", 4);
    window.loadProjects();
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().size() == 4; }));
    EXPECT_TRUE(window.strip.summary->isHidden());
    window.field.setText("beach");
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.flow.shownQuery() == QString("beach"); }));
    EXPECT_FALSE(window.strip.summary->isHidden());
    const auto shown = std::int64_t(window.grid.results().size());
    // The expected text is worked out from the flow's own state, so this checks that the strip was
    // given the right values and not how the summary is worded.
    EXPECT_EQ(window.strip.summary->text().toStdString(),
              Steering::summary(window.flow.steeringFacets(), window.flow.lastMatching(), shown,
                                window.flow.steeringBase(), 3, std::nullopt, shown));
}

// "F" begins both FX6 and FX3 but is the full name of neither, so nothing is asked. "Fx6" names
// FX6 despite its small x, and three of the six shots remain.
TEST(SearchFlow, AHalfTypedFilterValueWaitsUntilItNamesAValue) {
    SearchArea window;
    window.addClip("A.mov", 3, "FX6");
    window.addClip("B.mov", 3, "FX3");
    window.loadProjects();
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().size() == 6; }));
    window.field.textView->setFocus();
    const std::size_t asks = window.asks().size();
    QTest::keyClicks(window.field.textView, "camera:F");
    // Has to outlast the pause after typing, or a search that is merely late would go unnoticed.
    QTest::qWait(400);
    EXPECT_EQ(window.asks().size(), asks) << "camera:F names no camera";
    QTest::keyClicks(window.field.textView, "x6");
    ASSERT_TRUE(processEventsUntil([&] { return window.asks().size() == asks + 1; }));
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().size() == 3; }));
}

// What waits for a run is told once the grid shows an answer: its own, that
// of a later run which superseded it, or an error; with no run asked, at once.
TEST(SearchFlow, AWaitForARunEndsWhenItsOrALaterAnswerShows) {
    SearchArea window;
    window.addClip("beach.mov", 2);
    window.loadProjects();
    std::vector<std::string> told;
    window.flow.runSearch(true, [&] { told.push_back("first"); });
    window.field.setText("beach");
    // Asked before any events are handled, so it overtakes the first run. The first callback is
    // not dropped with its run: it is told too, and in the order of asking.
    window.flow.runSearch(true, [&] { told.push_back("second"); });
    EXPECT_TRUE(told.empty()) << "told before any answer showed";
    ASSERT_TRUE(processEventsUntil([&] { return told.size() == 2; }));
    EXPECT_EQ(window.flow.shownQuery(), QString("beach"));
    EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));

    // Not forced and with the text already answered, this starts no run. No answer would come to
    // end the wait, so the callback is called before runSearch returns.
    window.flow.runSearch(false, [&] { told.push_back("unchanged"); });
    EXPECT_EQ(told.back(), "unchanged") << "the same text asks nothing";

    window.flow.setCommand(
        [](Studio&, const SearchRequest&) -> SearchAnswer { throw SQLiteError(10, "disk I/O error"); });
    window.flow.runSearch(true, [&] { told.push_back("failed"); });
    // A run that will fail is still waited for: nothing is told on the spot, and the callback
    // comes once the error has emptied the grid.
    EXPECT_EQ(told.back(), "unchanged");
    ASSERT_TRUE(processEventsUntil([&] { return told.back() == "failed"; }));
    EXPECT_TRUE(window.grid.results().empty());
}

TEST(SearchFlow, AStatusHeldOutlastsAnswersAndOneWithoutAHoldGoesWithTheNext) {
    SearchArea window;
    window.addClip("beach.mov", 2);
    window.loadProjects();
    // The hold of 8 carries this text past the next answer, which would otherwise clear it.
    window.flow.showStatus("Saved “Dusk”", 8);
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().size() == 2; }));
    EXPECT_EQ(window.host.status, "Saved “Dusk”");
    // The new status replaces the held one along with its hold; if the old hold carried over, the
    // next answer would leave this text standing.
    window.flow.showStatus("Rejected 1 shot", 0);
    window.field.setText("beach");
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.flow.shownQuery() == QString("beach"); }));
    EXPECT_EQ(window.host.status, "");
}

} // namespace
} // namespace tarnix
