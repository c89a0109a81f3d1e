#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "app/drawer/drawer_host.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/actions_fixture.h"
#include "app/search/query_field.h"
#include "app/search/result_actions.h"
#include "app/search/results_grid_controller.h"
#include "search_window.h"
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

} // namespace
} // namespace tarnix
