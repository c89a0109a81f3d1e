#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/drawer/drawer_host.h"
#include "app/main_window/main_view_controller.h"
#include "app/pieces/empty_state_view.h"
#include "app/search/actions_fixture.h"
#include "app/search/query_field.h"
#include "app/search/result_actions.h"
#include "app/search/results_grid_controller.h"
#include "search_window.h"
#include "store/shots.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

// A search window with the six shots found, whose keys go to the grid.
struct ActionsWindow : testing::ShippedKeymap, testing::BeachFound<testing::SearchWindow> {
    ResultActions& actions = *testing::probe(main).actions();

    ActionsWindow() {
        // The keys come from the work area, not from typing a query.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        main.setFocus(MainViewController::Focus::grid);
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&main, key, modifiers);
    }
};

// The window's keys and the drawer's "More Like This" reach the result
// actions: the query is rewritten around the shot, and a reject takes the
// chosen result and its takes out of the grid at once.
TEST(ResultKeys, TheShotKeysAndTheDrawersMoreLikeThisReachTheResultActions) {
    ActionsWindow window;
    const std::vector<ShotResult> found = window.grid.results();
    const std::string chosen = std::to_string(found[0].shot.id.raw);
    window.press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window.field.text().toStdString(), "beach like:" + chosen);

    window.field.setText("beach");
    testing::probe(window.main).drawerHost()->searchLike(found[5].shot);
    EXPECT_EQ(window.field.text().toStdString(), "beach like:" + std::to_string(found[5].shot.id.raw));

    std::vector<ShotResult> folded = found;
    folded[1].takes = {folded[2], folded[3]};
    window.field.setText("beach");
    window.grid.setResults(folded, EmptyStateView::NoMatch{}, true);
    window.grid.moveSelection(1);
    window.press(Qt::Key_T);
    EXPECT_EQ(window.field.text().toStdString(), "beach takes:" + std::to_string(found[1].shot.id.raw));

    window.grid.setResults(folded, EmptyStateView::NoMatch{}, true);
    window.grid.moveSelection(1);
    window.press(Qt::Key_X);
    EXPECT_EQ(window.shownShots(), (std::vector<ShotID>{found[0].shot.id, found[4].shot.id, found[5].shot.id}));
    ASSERT_TRUE(processEventsUntil([&] { return window.rejectedInStore(found[1].shot.id); }));
}

// One shot found, its window's keys on the grid.
struct OneFoundWindow : testing::ShippedKeymap, testing::SearchWindow {
    OneFoundWindow() {
        addClip("beach1.mov", 1);
        loadProjects();
        search("beach");
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        main.setFocus(MainViewController::Focus::grid);
    }
    void search(const QString& text) {
        field.setText(text);
        auto answered = std::make_shared<bool>(false);
        flow.runSearch(true, [answered] { *answered = true; });
        EXPECT_TRUE(processEventsUntil([&] { return *answered; }));
    }
    std::optional<EmptyStateView::State> emptyShown() const {
        if (grid.empty->isHidden()) return std::nullopt;
        return grid.empty->state();
    }
};

// X on the only result: the grid says the results were rejected, not that
// nothing matched, at once and when the search runs again without the shot;
// another search that finds nothing says that nothing matched.
TEST(ResultKeys, RejectingEveryResultSaysSoWhereNoMatchWouldMislead) {
    OneFoundWindow window;
    ASSERT_EQ(window.grid.results().size(), 1u);
    const ShotID only = window.grid.results().front().shot.id;
    QTest::keyClick(&window.main, Qt::Key_X);
    EXPECT_TRUE(window.grid.results().empty());
    EXPECT_EQ(window.emptyShown(), EmptyStateView::State(EmptyStateView::AllRejected{}));
    EXPECT_EQ(window.grid.empty->title->fullText(), "Every result was rejected");
    EXPECT_EQ(window.grid.empty->detail->text(),
              "Rejected shots leave search results unless a query says rejected:yes.");
    ASSERT_TRUE(processEventsUntil([&] {
        return window.service.thread.run([&] { return tarnix::shot(*window.service.store, only)->rejected; });
    }));

    for (int again = 0; again < 2; ++again) {
        window.search("beach");
        EXPECT_TRUE(window.grid.results().empty());
        EXPECT_EQ(window.emptyShown(), EmptyStateView::State(EmptyStateView::AllRejected{})) << again;
    }
    window.search("beach camera:Q");
    EXPECT_EQ(window.emptyShown(), EmptyStateView::State(EmptyStateView::NoMatch{}));
    window.search("beach");
    EXPECT_EQ(window.emptyShown(), EmptyStateView::State(EmptyStateView::NoMatch{}))
        << "nothing was rejected in this showing";
}

} // namespace
} // namespace tarnix
