#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/chip.h"
#include "app/library/library_destination.h"
#include "app/search/actions_fixture.h"
#include "app/search/completion_flow.h"
#include "app/search/completion_list.h"
#include "app/search/result_cell.h"
#include "app/search/saved_search_flow.h"
#include "app/search/steering_strip.h"
#include "core/search/saved_search_commands.h"
#include "search_window.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::clipOf;
using testing::processEventsUntil;
using testing::resultOf;
using testing::SearchWindow;
using testing::shotOf;

// A search window with the shipped keys, its projects read and a first
// answer on show.
struct WiredWindow : testing::ShippedKeymap, SearchWindow {
    void start() {
        loadProjects();
        flow.runSearch(true);
        EXPECT_TRUE(processEventsUntil([&] { return flow.shownQuery() == QString(""); }));
        main.activateWindow();
        QApplication::setActiveWindow(&main);
    }
};

// A clip's group of takes, folded by clip, carries the longest facts; in
// the work area at the size a new window opens at, its cell still shows
// the clip's name whole.
TEST(ResultsGrid, ATakeGroupCellShowsItsClipNameAtTheWorkAreasOwnWidth) {
    testing::SearchWindow window;
    const Clip clip = clipOf(2, MediaKind::video, "Interview_03.mov");
    ShotResult group = resultOf(shotOf(1, clip, {5, 7}), clip, 65);
    group.moments = {65, 12, 30};
    group.takes = {resultOf(shotOf(2, clip), clip), resultOf(shotOf(3, clip), clip)};
    window.grid.setResults({group}, EmptyStateView::NoMatch{}, true);
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.cell(0).result.has_value(); }));
    const ResultCell& cell = window.grid.cell(0);
    ASSERT_EQ(cell.look.factsText, "· 1:05 · 60.0 s · 3 moments · 3 takes");
    const QAbstractItemView& view = *window.grid.collectionView;
    const int width = view.visualRect(view.model()->index(0, 0)).width();
    EXPECT_EQ(cell.captionLine(width).shownCaption.text().toStdString(), "Interview_03") << "at " << width;
}

// Typing in the work area's field searches and completes, Tab takes the
// completion, and Down gives the keys to the work area with Return armed.
TEST(SearchWiring, TheFieldsEditsAndKeysReachTheSearchItsCompletionsAndTheWorkArea) {
    WiredWindow window;
    window.addClip("A.mov", 2, "a");
    window.start();
    CompletionList& list = *testing::probe(window.main).completionList();
    FieldEditor& editor = *window.field.textView;
    editor.setFocus();
    ASSERT_TRUE(processEventsUntil([&] { return editor.hasFocus(); }));

    QTest::keyClicks(&editor, "cam");
    ASSERT_TRUE(processEventsUntil([&] { return !list.isHidden() && window.flow.shownQuery() == QString("cam"); }));
    ASSERT_EQ(list.items.front().token, "camera:");
    QTest::keyClick(&editor, Qt::Key_Tab);
    EXPECT_EQ(window.field.text(), "camera:");
    ASSERT_TRUE(processEventsUntil(
        [&] { return !list.isHidden() && !list.items.empty() && list.items.front().token == "camera:a"; }));

    QTest::keyClick(&editor, Qt::Key_Escape);
    ASSERT_TRUE(list.isHidden());
    testing::probe(window.main).keys().returnAddsArmed = false;
    QTest::keyClick(&editor, Qt::Key_Down);
    EXPECT_FALSE(editor.hasFocus());
    EXPECT_TRUE(window.main.hasFocus());
    EXPECT_TRUE(testing::probe(window.main).keys().returnAddsArmed);
}

// The strip's steers and "+ filter" menu, the magnifier's menu and the
// studio's saved searches reach the search's helpers, which answer through
// the work area: the labels page, the overlays over it, the saved chip.
TEST(SearchWiring, TheStripTheMagnifierAndTheStudiosSavedSearchesReachTheHelpers) {
    WiredWindow window;
    window.addClip("A.mov", 2, "a");
    window.start();
    std::optional<LibraryDestination> wanted;
    window.main.setOnWantsLibrary([&](const LibraryDestination& destination) { wanted = destination; });
    SteeringStrip& strip = *testing::probe(window.main).strip();

    ASSERT_TRUE(window.answerFacets(window.flow, {{"subject", "beach", 3}, {"subject", "dog", 2}}));
    QMenu& filters = *strip.more->menu();
    Q_EMIT filters.aboutToShow();
    ASSERT_FALSE(filters.actions().isEmpty());
    QMenu& subject = *filters.actions().front()->menu();
    subject.actions().back()->trigger();
    EXPECT_EQ(wanted, LibraryDestination::labels());

    window.field.setText("beach");
    strip.onSteer(Steer{"text", "no", 4, "text:no", Completion::Kind::value});
    EXPECT_EQ(window.field.text(), "beach text:no ");
    ASSERT_TRUE(processEventsUntil([&] { return window.flow.shownQuery() == window.field.text(); }));

    SavedSearchFlow& saved = *testing::probe(window.main).saved();
    QTest::mousePress(window.field.magnifier, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(saved.shownMenu, nullptr);
    EXPECT_EQ(saved.shownMenu->parentWidget(), &window.main);
    saved.shownMenu->close();

    window.service.thread.run([&] { saveSearch(*window.service.studio, "No text", "beach text:no"); });
    ASSERT_TRUE(processEventsUntil([&] { return saved.savedSearches.size() == 1; }));
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return saved.savedChipView() != nullptr; }));
    EXPECT_EQ(saved.savedChipView()->text->text(), "No text");
}

// The grid coming near its end asks for the next page.
TEST(SearchWiring, TheGridsEndAsksTheSearchForMore) {
    WiredWindow window;
    window.addClip("A.mov", 61);
    window.start();
    ASSERT_EQ(window.grid.results().size(), 61U);
    const std::size_t asks = window.asks().size();
    window.grid.onNearEnd();
    EXPECT_TRUE(window.flow.loadingMore());
    EXPECT_TRUE(processEventsUntil([&] { return window.asks().size() == asks + 1 && !window.flow.loadingMore(); }));
}

} // namespace
} // namespace tarnix
