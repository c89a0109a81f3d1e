/*
 * Checks the look-alike groups, first the cards, their picture order and the header as views on
 * their own, then the mode that ties them together. In the mode a lookAlikes command supplies the
 * groups, a card opens into the grid under the header, and rejecting repeats or reloading asks the
 * command again. Over a reload a group is followed by its best shot, not by its name or place. A
 * group made by group() has its first shot as the best, so the shot numbers decide which groups
 * match.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QtTest/QtTest>

#include "app/browse/explore_strips.h"
#include "app/browse/groups_view.h"
#include "app/carried_drag.h"
#include "app/pieces/nle_drag.h"
#include "app/search/results_grid_controller.h"
#include "browse_fixture.h"

namespace tarnix {
namespace {

using testing::group;

TEST(GroupsView, CardsShareTheRowEvenly) {
    struct Case {
        double width;
        QSize card;
    };
    // The expected sizes fit cards at least 200 wide with 12 between them and 4 taken off the row:
    // 700 holds three, (700 - 4 - 24) / 3 = 224, and 150 still gives 200. The heights fit five
    // eighths of the width plus 50, cut to a whole number: 220 gives 187.
    const std::vector<Case> cases{{700, {224, 190}}, {300, {296, 235}}, {150, {200, 175}}, {224, {220, 187}}};
    for (const Case& grid : cases) EXPECT_EQ(GroupsView::itemSize(grid.width), grid.card) << grid.width;

    QWidget host;
    auto* view = new GroupsView(&host);
    view->resize(700, 600);
    host.resize(700, 600);
    host.show();
    view->show({group("A", {1}), group("B", {2}), group("C", {3}), group("D", {4})}, "None");
    QApplication::processEvents();
    const auto place = [&](int row) { return view->collection->visualRect(view->collection->model()->index(row, 0)); };
    EXPECT_EQ(place(0).size(), QSize(224, 190));
    EXPECT_EQ(place(0).top(), place(2).top());
    EXPECT_GT(place(3).top(), place(0).bottom());
    EXPECT_LE(place(2).right(), 700);
}

TEST(GroupsView, AReloadKeepsTheGroupWithTheSameBestShot) {
    QWidget host;
    auto* view = new GroupsView(&host);
    view->resize(700, 600);
    host.show();
    EXPECT_FALSE(view->selectedGroup());
    view->show({}, "Not enough indexed footage to group yet.");
    EXPECT_TRUE(view->empty->isVisible());
    EXPECT_FALSE(view->day());
    view->show({group("A", {1}), group("B", {2})}, "None");
    EXPECT_FALSE(view->empty->isVisible());
    EXPECT_EQ(view->selectedIndex(), 0);
    view->collection->selectionModel()->select(view->collection->model()->index(1, 0),
                                               QItemSelectionModel::ClearAndSelect);
    // B was selected and its best shot is 2. The group with that best now stands third under
    // another name, so the selection moves to index 2; when no group has it, as below, the first
    // card is selected.
    view->show({group("C", {3}), group("D", {4}), group("B again", {2, 5})}, "None");
    EXPECT_EQ(view->selectedIndex(), 2);
    view->show({group("E", {6}), group("F", {7})}, "None");
    EXPECT_EQ(view->selectedIndex(), 0);
}

TEST(GroupsView, TheBestShotsPictureComesFirst) {
    LookAlikeGroup shown = group("Vows", {1, 2, 3});
    // The best shot, 9, is a take under shot 2, so the picture of 2 moves to the front and 1 and 3
    // keep their order. The take adds nothing to the count, which stays at 3.
    shown.results[1].takes = {testing::browseResult(9)};
    shown.best = ShotID{9};
    GroupCard card;
    card.configure(shown, std::nullopt, nullptr);
    ASSERT_EQ(card.picks.size(), 3u);
    EXPECT_EQ(card.picks[0].shot.id, ShotID{2});
    EXPECT_EQ(card.picks[1].shot.id, ShotID{1});
    EXPECT_EQ(card.picks[2].shot.id, ShotID{3});
    EXPECT_EQ(card.accessibleName, "Vows, 3 shots");
}

TEST(GroupHeader, CountsShotsSetupsAndRepeats) {
    GroupHeader header;
    header.show(group("Cake", {1}));
    EXPECT_EQ(header.facts->text(), "1 shot · 1 setup");
    EXPECT_TRUE(header.reject->isHidden());
    // Setups are the results, and shots are those plus the repeats: 2, and 2 + 1 = 3. Without
    // repeats, as above, the button to reject them is hidden.
    header.show(group("Vows", {1, 2}, {3}));
    EXPECT_EQ(header.facts->text(), "3 shots · 2 setups");
    EXPECT_EQ(header.reject->text(), "Reject 1 Repeat");
    EXPECT_FALSE(header.reject->isHidden());
    header.show(group("Vows", {1}, {3, 4}));
    EXPECT_EQ(header.reject->text(), "Reject 2 Repeats");
}

TEST(GroupsMode, ReturnOpensTheCardAndRepeatsCanBeRejected) {
    testing::BrowseBench shown;
    std::mutex mutex;
    int looks = 0;
    std::vector<std::vector<ShotID>> rejected;
    shown.flow.commands.lookAlikes = [&](Studio&, ProjectID) {
        // Runs on the studio's thread, so looks and rejected are shared under the mutex. The
        // answer is the same after the rejection, which lets the reload find Vows again by its
        // best shot, 1.
        const std::lock_guard lock(mutex);
        ++looks;
        return std::vector<LookAlikeGroup>{group("Vows", {1, 2}, {5}), group("Cake", {3})};
    };
    shown.flow.commands.rejectShots = [&](Studio&, const std::vector<ShotID>& shots) {
        const std::lock_guard lock(mutex);
        rejected.push_back(shots);
    };
    shown.flow.setBrowse(Browse::groups);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !shown.explore.loading; }));
    GroupsView& groups = *shown.explore.groups;
    ASSERT_EQ(groups.groups().size(), 2u);
    EXPECT_EQ(groups.selectedIndex(), 0);

    QTest::keyClick(groups.collection, Qt::Key_Return);
    ASSERT_TRUE(shown.explore.openGroup);
    EXPECT_EQ(shown.explore.openGroup->name, "Vows");
    GroupHeader& header = *shown.explore.groupHeader;
    EXPECT_TRUE(header.isVisible());
    EXPECT_EQ(header.back->text(), "Groups");
    EXPECT_TRUE(shown.host.grid->isVisible());
    EXPECT_FALSE(groups.isVisible());
    // The repeat, shot 5, is not among the results listed here; it only counts for the reject
    // button.
    EXPECT_EQ(shown.host.grid->results().size(), 2u);

    QTest::mouseClick(header.reject, Qt::LeftButton);
    EXPECT_TRUE(testing::processEventsUntil([&] {
        // The second look is the reload that follows the rejection.
        const std::lock_guard lock(mutex);
        return looks == 2 && !shown.explore.loading;
    }));
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0], std::vector<ShotID>{ShotID{5}});
    EXPECT_EQ(shown.host.status(), "1 repeat rejected");
    // The reload found the same group again and kept it open.
    ASSERT_TRUE(shown.explore.openGroup);
    EXPECT_EQ(shown.explore.openGroup->name, "Vows");

    QTest::mouseClick(header.back, Qt::LeftButton);
    EXPECT_FALSE(shown.explore.openGroup);
    EXPECT_TRUE(groups.isVisible());
}

// A card copies to other applications only: over the drawer's lanes it is
// not offered, and letting go there adds nothing.
TEST(GroupsMode, ACardDraggedOverTheLanesIsNotOffered) {
    testing::BrowseBench shown;
    shown.flow.commands.lookAlikes = [](Studio&, ProjectID) {
        return std::vector<LookAlikeGroup>{group("Vows", {1, 2})};
    };
    shown.flow.setBrowse(Browse::groups);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !shown.explore.loading; }));
    QListView& cards = *shown.explore.groups->collection;
    const QPoint card = cards.visualRect(cards.model()->index(0, 0)).center();
    // The mouse events of a scroll area go to its viewport, so the drag starts there.
    const QMimeData* data = testing::dragOutOf(*cards.viewport(), card, card + QPoint(40, 0));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(NLEDrag::shotType));

    StackBlocksView blocks;
    blocks.resize(600, 80);
    StackBlocksView::Lane selects;
    selects.name = "Selects";
    selects.durations = {2};
    blocks.lanes = {selects};
    blocks.lanesChanged();
    int dropped = 0;
    blocks.hooks.onDropShot = [&](int, int, ShotID, double, double) { ++dropped; };
    // The drag does carry the shot format, so it isn't refused for want of that.
    EXPECT_FALSE(testing::offeredOverLanes(blocks, *data));
    EXPECT_EQ(dropped, 0);
}

TEST(GroupsMode, AGroupFoundUnderAnotherBestOpensAfresh) {
    testing::BrowseBench shown;
    std::atomic<int> looks = 0;
    shown.flow.commands.lookAlikes = [&](Studio&, ProjectID) {
        if (++looks == 1) return std::vector<LookAlikeGroup>{group("Vows", {1, 2})};
        // The old best, shot 1, is now a take inside a group whose best is 7, and that group
        // stands second. Neither the best nor the place would find it, so the open group has to be
        // looked for by the shot among the takes.
        LookAlikeGroup merged = group("Vows and rings", {7, 8});
        merged.results[1].takes = {testing::browseResult(1)};
        return std::vector<LookAlikeGroup>{group("Cake", {3}), merged};
    };
    shown.flow.setBrowse(Browse::groups);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !shown.explore.loading; }));
    shown.flow.openGroup(shown.explore.groups->groups()[0]);
    shown.host.grid->moveSelection(1);
    shown.flow.reloadExplore(false);
    EXPECT_TRUE(testing::processEventsUntil([&] { return looks == 2 && !shown.explore.loading; }));
    ASSERT_TRUE(shown.explore.openGroup);
    EXPECT_EQ(shown.explore.openGroup->name, "Vows and rings");
    // The second result was selected before the reload; a group with another best starts again at
    // its first.
    EXPECT_EQ(shown.host.grid->selectedIndex(), 0);
}

} // namespace
} // namespace tarnix
