/*
 * Sends key presses and menu triggers to a whole search area and checks the query text, the
 * completion list, the grid and the number of searches that follow. A test adds the clips it
 * needs, lets a first search answer, and then pumps the event loop until an awaited state holds.
 * TypingArea wraps the completer's command to count its requests, while asks() holds the searches
 * made. That nothing further happens can't be awaited, so a test notes a count, waits a fixed time
 * and compares.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <map>

#include "actions_fixture.h"
#include "app/english_locale.h"
#include "app/kit/user_defaults.h"
#include "app/search/saved_search_flow.h"
#include "core/search/query_parser.h"
#include "search_fixture.h"
#include "support/gate.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;
using testing::SearchArea;
using testing::titles;

// A search area whose query field has the keyboard, after a first answer
// for the empty query, with every completion request counted.
struct TypingArea : testing::ShippedKeymap, SearchArea {
    // Atomic, so that the command may count on another thread while the test reads.
    std::atomic<int> completionAsks = 0;
    // Requests by token text, which tells one token asked twice from two tokens asked once. Hold
    // tokensMutex to read or write it.
    std::map<std::string, int> tokensAsked;
    std::mutex tokensMutex;

    TypingArea() {
        // Copied before the member is replaced and captured by value, so the wrapper calls the
        // former command and not itself.
        const auto real = completer.command;
        completer.command = [this, real](Studio& studio, const std::string& token, const SearchScope& scope,
                                         const std::vector<Facet>& facets) {
            ++completionAsks;
            {
                // The lock ends with this block, so the real command runs without it.
                const std::lock_guard lock(tokensMutex);
                ++tokensAsked[token];
            }
            return real(studio, token, scope, facets);
        };
    }

    // Add the clips before this call: it runs the first search and waits for its answer, so counts
    // taken afterwards leave that search out. The window is activated before the field takes the
    // focus, because hasFocus() is true only in the active window.
    void start() {
        loadProjects();
        flow.runSearch(true);
        EXPECT_TRUE(processEventsUntil([&] { return flow.shownQuery() == QString(""); }));
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        field.textView->setFocus();
        EXPECT_TRUE(processEventsUntil([&] { return field.textView->hasFocus(); }));
    }

    // Keeps the order of the rows, so comparing the result checks their order too.
    std::vector<std::string> tokens() const {
        std::vector<std::string> shown;
        for (const Completion& c : list.items) shown.push_back(c.token);
        return shown;
    }
};

// Follows one filter from "cam" through "camera:" to "camera:a ". Tab completes the attribute and
// the list refills with its values; Return then takes the first value, adds a blank and searches
// once.
TEST(CompletionFlow, TabTakesAnAttributeThenReturnTakesItsSelectedValueAndSearchesAtOnce) {
    TypingArea window;
    // The studio keeps camera names in lower case.
    window.addClip("A.mov", 2, "a");
    window.addClip("B.mov", 2, "b");
    window.start();

    QTest::keyClicks(window.field.textView, "cam");
    ASSERT_TRUE(
        processEventsUntil([&] { return !window.list.isHidden() && window.flow.shownQuery() == QString("cam"); }));
    // Taken once "cam" has been answered, so the searches for the plain word are already counted.
    const std::size_t asks = window.asks().size();
    EXPECT_EQ(window.list.selection, std::nullopt) << "a plain word selects nothing";
    ASSERT_EQ(window.list.items.front().token, "camera:");

    QTest::keyClick(window.field.textView, Qt::Key_Tab);
    EXPECT_EQ(window.field.text(), "camera:") << "no blank after an attribute";
    EXPECT_TRUE(window.field.textView->hasFocus()) << "Tab never leaves the field";
    // The outcome is not checked here: on a timeout the assertion below fails and prints the
    // tokens that were shown.
    processEventsUntil([&] {
        return !window.list.isHidden() && window.tokens() == std::vector<std::string>{"camera:a", "camera:b"};
    });
    ASSERT_EQ(window.tokens(), (std::vector<std::string>{"camera:a", "camera:b"}));
    EXPECT_EQ(window.list.selection, 0) << "a token with a colon selects its first value";
    QTest::qWait(200);
    EXPECT_EQ(window.asks().size(), asks) << "no search for a half-made filter";

    QTest::keyClick(window.field.textView, Qt::Key_Return);
    EXPECT_EQ(window.field.text(), "camera:a ");
    EXPECT_TRUE(window.list.isHidden());
    ASSERT_TRUE(processEventsUntil([&] { return window.asks().size() == asks + 1; }));
    EXPECT_FALSE(window.flow.waiting()) << "at once, without the typing pause";
    ASSERT_TRUE(processEventsUntil([&] { return window.flow.shownQuery() == QString("camera:a "); }));
    QTest::qWait(200);
    EXPECT_EQ(window.asks().size(), asks + 1) << "one search";
    // Each clip has two shots, so camera:a leaves two of the four.
    EXPECT_EQ(window.grid.results().size(), 2U);
    EXPECT_TRUE(SavedSearchFlow::recentQueries().isEmpty()) << "taking a completion commits nothing";
}

// The first half fills the list by hand, so it needs no completion request. The second half has no
// list, and there Down, Return and Escape give up the focus while Tab and Up keep it.
TEST(CompletionFlow, KeysDriveAShownListAndOtherwiseLeaveTheField) {
    // Recent queries are kept in the user defaults, and one left from before would upset the exact
    // comparison after Return.
    userDefaults()->remove("recentQueries");
    TypingArea window;
    window.addClip("A.mov", 3, "A");
    window.start();
    FieldEditor& editor = *window.field.textView;
    const auto offers = [](std::initializer_list<const char*> values) {
        std::vector<Completion> list;
        for (const char* v : values) list.push_back({Completion::Kind::camera, "camera", v, 1, std::string("x:") + v});
        return list;
    };

    // Two steps down from no selection reach row 0 and then row 1, which is B. The next refill has
    // B at row 2, and the selection follows it. The one after lacks B, so row 0 is selected, and
    // Up from there wraps to row 1 of the two.
    window.list.setItems(offers({"A", "B", "C"}), false);
    QTest::keyClick(&editor, Qt::Key_Down);
    QTest::keyClick(&editor, Qt::Key_Down);
    EXPECT_EQ(window.list.selection, 1);
    window.list.setItems(offers({"Q", "R", "B"}), true);
    EXPECT_EQ(window.list.selection, 2) << "the token chosen keeps its selection";
    window.list.setItems(offers({"Q", "R"}), true);
    EXPECT_EQ(window.list.selection, 0);
    QTest::keyClick(&editor, Qt::Key_Up);
    EXPECT_EQ(window.list.selection, 1) << "up from the first row wraps to the last";
    // The first Escape only closes the list. It takes another, with no list shown, to leave the
    // field, as the end of this test does.
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_TRUE(window.list.isHidden());
    EXPECT_TRUE(editor.hasFocus()) << "Escape on a list leaves the keyboard in the field";

    // No list.
    window.field.setText("  beach dog ");
    QTest::keyClick(&editor, Qt::Key_Tab);
    EXPECT_TRUE(editor.hasFocus());
    EXPECT_EQ(window.field.text(), "  beach dog ");
    QTest::keyClick(&editor, Qt::Key_Left);
    // Up has to move the caret away from this place, so it must not be the place where Up would
    // end.
    const int caret = editor.textCursor().position();
    QTest::keyClick(&editor, Qt::Key_Up);
    EXPECT_TRUE(editor.hasFocus());
    EXPECT_NE(editor.textCursor().position(), caret) << "Up moves the caret";

    // Emptied so that the two comparisons below see only what Down and then Return add: true for
    // Down, false for Return.
    window.host.returnAdds.clear();
    std::vector<ShotID> shown;
    // Calls without a result are passed over, so the vector counts only selections of a shot.
    window.grid.onSelect = [&](const std::optional<ShotResult>& r) {
        if (r) shown.push_back(r->shot.id);
    };
    QTest::keyClick(&editor, Qt::Key_Down);
    EXPECT_FALSE(editor.hasFocus()) << "Down leaves the field";
    EXPECT_TRUE(window.frame.hasFocus());
    EXPECT_EQ(window.host.returnAdds, std::vector<bool>{true});
    EXPECT_EQ(window.grid.selectedIndex(), 0);
    EXPECT_EQ(shown.size(), 1U) << "the grid shows its selection";

    editor.setFocus();
    ASSERT_TRUE(processEventsUntil([&] { return editor.hasFocus(); }));
    const std::size_t asks = window.asks().size();
    QTest::keyClick(&editor, Qt::Key_Return);
    // The query is remembered without its outer blanks, though the field keeps them.
    EXPECT_EQ(SavedSearchFlow::recentQueries(), QStringList{"beach dog"});
    EXPECT_EQ(window.host.returnAdds, (std::vector<bool>{true, false}));
    EXPECT_FALSE(editor.hasFocus());
    EXPECT_EQ(window.field.text(), "  beach dog ") << "no line break";
    QTest::qWait(200);
    EXPECT_EQ(window.asks().size(), asks) << "Return runs no search itself";

    // Down has already put a shot in here; emptied, the vector tells of Escape alone.
    shown.clear();
    editor.setFocus();
    ASSERT_TRUE(processEventsUntil([&] { return editor.hasFocus(); }));
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_FALSE(editor.hasFocus());
    EXPECT_TRUE(shown.empty()) << "Escape leaves the grid's selection alone";
}

// "camera:So" begins the offered value Sony without being one, so the search waits until "ny"
// completes it. Typed all in lower case, the value counts as complete too.
TEST(CompletionFlow, AHalfTypedValueThatOnlyStartsAnOfferDoesNotSearchInAnyCase) {
    TypingArea window;
    window.addClip("A.mov", 2, "Sony");
    window.addClip("B.mov", 2, "Arri");
    window.start();
    const std::size_t asks = window.asks().size();
    QTest::keyClicks(window.field.textView, "camera:So");
    QTest::qWait(400);
    EXPECT_EQ(window.asks().size(), asks);
    QTest::keyClicks(window.field.textView, "ny");
    ASSERT_TRUE(processEventsUntil([&] { return window.asks().size() == asks + 1; }));
    // The search receives the text as typed, with its capital S, although the camera name is kept
    // in lower case.
    EXPECT_EQ(window.asks().back().query, "camera:Sony");

    // Without this the next keys would be added to the "camera:Sony" already there.
    window.field.setText("");
    QTest::keyClicks(window.field.textView, "camera:sony");
    ASSERT_TRUE(processEventsUntil([&] { return window.flow.shownQuery() == QString("camera:sony"); }));
    EXPECT_EQ(window.grid.results().size(), 2U);
}

// Typing that the window takes for itself, as the words mode's filtering
// is, offers no completions; typing that searches does.
TEST(CompletionFlow, TypingTheWindowTakesForItselfOffersNothing) {
    TypingArea window;
    window.addClip("A.mov", 2, "Sony");
    window.start();
    // The host's answer decides whether typing belongs to the search; the test switches it between
    // keys with the same text in the field.
    window.host.editsSearch = false;
    QTest::keyClicks(window.field.textView, "camera:");
    EXPECT_FALSE(window.completer.waiting());
    EXPECT_TRUE(window.list.isHidden());

    window.host.editsSearch = true;
    QTest::keyClick(window.field.textView, 'S');
    EXPECT_TRUE(window.completer.waiting());
    ASSERT_TRUE(processEventsUntil([&] { return !window.list.isHidden(); }));
    // Counts over the whole test, so it also shows that none of the seven keys of "camera:" made a
    // request.
    EXPECT_EQ(window.completionAsks.load(), 1);
}

// Holds back the search for the first filter, types the start of a second, and checks that the
// completion request goes out only once that search has answered.
TEST(CompletionFlow, AFilterTypedBeforeThePreviousFiltersAnswerWaitsForThatAnswer) {
    TypingArea window;
    window.addClip("A.mov", 2, "A");
    window.addClip("B.mov", 2, "B", MediaKind::audio);
    window.start();

    testing::Gate gate;
    gate.hold();
    // The former command still runs behind the gate, so the held search gives its true answer when
    // released.
    const auto real = window.flow.command();
    window.flow.setCommand([&](Studio& studio, const SearchRequest& ask) {
        gate.pass();
        return real(studio, ask);
    });
    window.field.appendToken("camera:A");
    // Typing may start only when the search has reached the gate; otherwise the test would not
    // show what typing does during an unanswered search.
    ASSERT_TRUE(processEventsUntil([&] { return gate.arrivals() == 1; })) << "the filter's search is on its way";
    window.field.textView->setFocus();
    QTest::keyClicks(window.field.textView, "kind:");
    QTest::qWait(300);
    EXPECT_TRUE(window.list.isHidden());
    EXPECT_FALSE(window.completer.waiting()) << "nothing asked while the filters on show differ";

    // No key is pressed after this, so the list that appears comes from the request that was put
    // off.
    gate.release();
    ASSERT_TRUE(processEventsUntil([&] { return !window.list.isHidden(); }));
    std::vector<std::string> filters;
    // The filters of the last parsed query hold camera:a alone: the half-typed "kind:" is not yet
    // a filter.
    for (const FilterPredicate& p : window.flow.lastParsed().predicates)
        filters.push_back(QueryParser::predicateText(p));
    EXPECT_EQ(filters, std::vector<std::string>{"camera:a"});
    EXPECT_EQ(window.list.items.front().attribute, "kind");
    QTest::qWait(200);
    const std::lock_guard lock(window.tokensMutex);
    // An exact match, so it also rules out requests for "k" or "kin" on the way to "kind:".
    EXPECT_EQ(window.tokensAsked, (std::map<std::string, int>{{"kind:", 1}})) << "asked once, after the answer";
    EXPECT_EQ(window.completionAsks.load(), 1);
}

// Value k has the count 20 - k, so tag13 has 7. Counts fall along the list, and stay above zero
// for up to 20 values.
std::vector<Facet> facetsOf(const std::string& attribute, int count) {
    std::vector<Facet> facets;
    for (int k = 0; k < count; ++k) facets.push_back({attribute, attribute + std::to_string(k), 20 - k});
    return facets;
}

// Null when no item has this title, and also when the item found opens no submenu. Look the
// submenu up again after each aboutToShow, which changes the menu's items.
const QMenu* submenu(const QMenu& menu, const QString& title) {
    for (const QAction* action : menu.actions())
        if (action->text() == title) return action->menu();
    return nullptr;
}

// Gives the search answers with chosen facets and reads the menu they lead to. Emitting
// aboutToShow by hand fills the menu without opening it.
TEST(CompletionFlow, TheFilterMenuOffersTheLastAnswersValuesInTheFixedWordOrder) {
    // The counts are written with the locale's grouping, 1204 as "1,204", so the locale must be
    // fixed.
    const testing::English english;
    SearchArea window;
    QMenu& menu = *window.strip.more->menu();

    struct Case {
        const char* name;
        std::vector<Facet> facets;
        QString query;
        QStringList words;
    };
    const std::vector<Facet> cameras{{"camera", "Sony A7", 1204}, {"camera", "FX6", 12}, {"camera", "Arri", 3}};
    std::vector<Facet> mixed = cameras;
    mixed.push_back({"kind", "video", 40});
    std::vector<Facet> outOfOrder = facetsOf("subject", 2);
    for (const Facet& f : cameras) outOfOrder.push_back(f);
    outOfOrder.push_back({"dur", "3", 1});
    std::vector<Facet> twoKinds = mixed;
    twoKinds.push_back({"kind", "audio", 2});
    // An attribute with a single value is left out when the query already filters by it: under
    // kind:video, a lone video offers nothing new. With audio beside it, kind stays.
    const Case cases[] = {
        {"a lone value already filtered", mixed, "kind:video", {"camera"}},
        {"a lone value not filtered", mixed, "beach", {"camera", "kind"}},
        {"two values though filtered", twoKinds, "kind:video", {"camera", "kind"}},
        {"word order, not answer order; dur left out", outOfOrder, "", {"camera", "subject"}},
        {"an answer without values", {}, "", {}},
    };
    window.loadProjects();
    for (const Case& c : cases) {
        ASSERT_TRUE(window.answerFacets(window.flow, c.facets)) << c.name;
        window.field.setText(c.query);
        Q_EMIT menu.aboutToShow();
        EXPECT_EQ(titles(menu), c.words) << c.name;
    }

    ASSERT_TRUE(window.answerFacets(window.flow, mixed));
    window.field.setText("kind:video");
    Q_EMIT menu.aboutToShow();
    const QMenu* camera = submenu(menu, "camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->title(), "camera");
    EXPECT_EQ(titles(*camera), (QStringList{"Sony A7  ·  1,204", "FX6  ·  12", "Arri  ·  3"}));
    // The item carries the filter as its data, so its text, which includes the count, need not be
    // read back.
    EXPECT_EQ(camera->actions().front()->data().value<FilterPredicate>(), FilterPredicate("camera", "Sony A7"));

    std::vector<Facet> many = facetsOf("subject", 20);
    for (const Facet& f : facetsOf("tag", 20)) many.push_back(f);
    ASSERT_TRUE(window.answerFacets(window.flow, many));
    Q_EMIT menu.aboutToShow();
    const QMenu* subject = submenu(menu, "subject");
    const QMenu* tag = submenu(menu, "tag");
    ASSERT_TRUE(subject && tag);
    EXPECT_EQ(titles(*tag).size(), 14) << "the first 14 values";
    EXPECT_EQ(titles(*tag).front(), "tag0  ·  20");
    EXPECT_EQ(titles(*tag).back(), "tag13  ·  7");
    // The 14 values, a separator and the item for editing labels make 16. The tag menu above has
    // no such item and stays at 14.
    ASSERT_EQ(titles(*subject).size(), 16);
    EXPECT_EQ(titles(*subject).mid(14), (QStringList{"---", "Edit subject Labels"}));
    subject->actions().back()->trigger();
    EXPECT_EQ(window.host.labelsOpened, 1) << "the labels page";
}

// The blanks around "beach" go, the token follows, and a blank ends the query. The value sony a7
// holds a blank itself and so is quoted.
TEST(CompletionFlow, AFilterFromTheMenuGoesAtTheEndOfTheQueryAndRunsOnce) {
    SearchArea window;
    window.addClip("A.mov", 2, "Sony A7");
    window.addClip("B.mov", 2, "FX6");
    window.loadProjects();
    window.field.setText("  beach ");
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.flow.shownQuery() == QString("  beach "); }));
    const std::size_t asks = window.asks().size();
    QMenu& menu = *window.strip.more->menu();
    Q_EMIT menu.aboutToShow();
    const QMenu* camera = submenu(menu, "camera");
    ASSERT_NE(camera, nullptr);
    // actions() returns a new list at each call, so one copy is kept for the iterators to belong
    // to.
    const QList<QAction*> values = camera->actions();
    // Compares only the start, as the item's text goes on with its count.
    const auto sony = std::ranges::find_if(values, [](QAction* a) { return a->text().startsWith("sony a7"); });
    ASSERT_NE(sony, values.end());
    (*sony)->trigger();
    EXPECT_EQ(window.field.text(), "beach camera:\"sony a7\" ");
    ASSERT_TRUE(processEventsUntil([&] { return window.flow.shownQuery() == window.field.text(); }));
    QTest::qWait(200);
    EXPECT_EQ(window.asks().size(), asks + 1);
    EXPECT_EQ(window.asks().back().query, window.field.text().toStdString());

    QAction stray("stray");
    // Reads like a filter but is a plain string, and addChip acts only on data that is a filter.
    stray.setData(QString("camera:A"));
    window.completer.addChip(stray);
    EXPECT_EQ(window.field.text(), "beach camera:\"sony a7\" ") << "an item without a filter does nothing";
}

} // namespace
} // namespace tarnix
