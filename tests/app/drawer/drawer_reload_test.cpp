/*
 * Runs a DrawerController against a real studio and its store, and checks what reloads and
 * selection calls leave in the drawer's state, its views and the stored stacks. The tests write
 * rows on the studio thread through the fixture, call reload so that the drawer reads them, and
 * then compare. The reload tests cover which stack becomes current and when a first one is
 * created, the selection tests how lead, anchor and selected indices move.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "app/drawer/stack_list.h"
#include "app/keys/bound_chord.h"
#include "core/stacks/range_arrangement.h"
#include "core/studio/project_commands.h"
#include "drawer_fixture.h"

namespace tarnix {
namespace {

using testing::DrawerStudio;
using Position = StackBlocksView::Position;
using SelectMode = StackBlocksView::SelectMode;

TEST(DrawerReload, AProjectWithoutStacksGetsStackOneWithTheKeepHint) {
    DrawerStudio studio;
    studio.reload();
    DrawerController& drawer = *studio.drawer;
    ASSERT_EQ(drawer.state.stacks().size(), 1u);
    EXPECT_EQ(drawer.state.stacks().front().name, "Stack 1");
    ASSERT_TRUE(drawer.state.currentStack());
    EXPECT_EQ(drawer.state.currentStack()->name, "Stack 1");
    ASSERT_EQ(drawer.views.blocks->lanes.size(), 1u);
    EXPECT_TRUE(drawer.state.items().empty());
    EXPECT_EQ(drawer.views.stripLabel->text(), "Stack 1");
    // The hint names the chord that keeps a shot, in this desktop's words.
    const std::optional<KeyChord> keep = boundChord("stack.add", KeyContext::grid);
    ASSERT_TRUE(keep);
    EXPECT_EQ(StackBlocksView::emptyHint(), "Press " + keep->displayText() + " on a result to add it here");
    // A second reload finds the stack and makes no other.
    studio.reload();
    EXPECT_EQ(studio.stacksNow().size(), 1u);
}

// The first stack is no step of the history: undoing it would only have the
// next reload make it again, and the step beneath could never be reached.
TEST(DrawerReload, StackOneLeavesTheStepBeneathItToUndo) {
    DrawerStudio studio;
    // Renaming through the studio leaves a step in its undo history, which the stack made by the
    // reload must not cover.
    studio.service.thread.run([&] { renameProject(*studio.service.studio, studio.project, "Day 1"); });
    studio.reload();
    ASSERT_EQ(studio.stacksNow().size(), 1u);
    EXPECT_EQ(studio.service.thread.run([&] { return studio.service.studio->undoManager.offer(); }),
              (UndoOffer{true, false, "Rename Project", ""}));
}

// Reloads overlap: a project's first showing reloads for the switch, for
// the refresh after an import and for the stacks the import changed, and a
// second window of the studio reloads on its own. However they fall, the
// project gets one first stack.
TEST(DrawerReload, ReloadsAtOnceGiveAProjectOneFirstStack) {
    DrawerStudio studio;
    testing::RecordingDrawerHost otherHost;
    QWidget otherWindow;
    // Declared after the studio, host and window it is given, so it is destroyed before them.
    auto other = std::make_unique<DrawerController>(*studio.service.link, studio.cache, otherHost, &otherWindow);
    int done = 0;
    // No events are processed between these calls, so all four reloads are asked for before this
    // thread handles an answer posted to it. They overlap within one drawer as well as between
    // two.
    for (DrawerController* drawer : {studio.drawer, studio.drawer, other.get(), studio.drawer}) {
        drawer->state.setProject(studio.project);
        drawer->reload(std::nullopt, [&] { ++done; });
    }
    // settle watches the counters of the fixture's drawer alone, so the second drawer's are waited
    // for here.
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return done == 4 && other->running.reloads == 0 && other->running.background == 0; }));
    studio.settle();
    ASSERT_EQ(studio.stacksNow().size(), 1u);
    EXPECT_EQ(studio.stacksNow().front().name, "Stack 1");
    // One stored stack could also be left if a second had been created and removed; the count of
    // commands rules that out.
    EXPECT_EQ(studio.commandsRun("create_stack"), 1);
    for (DrawerController* drawer : {studio.drawer, other.get()}) {
        ASSERT_EQ(drawer->state.stacks().size(), 1u);
        EXPECT_EQ(drawer->state.currentStack()->id, studio.stacksNow().front().id);
    }
}

// A relaunch, or another project, takes up where the editor last kept a
// shot: the first stack of the list may be one they left long ago.
TEST(DrawerReload, WithoutAStackOfItsProjectTheDrawerTakesUpTheLastKept) {
    DrawerStudio studio;
    DrawerController& drawer = *studio.drawer;
    const StackID first = studio.stack("Stack 1");
    const StackID keeper = studio.stack("Keeper");
    const StackID spare = studio.stack("Spare");
    const ShotID shot = studio.shot("A001.mov", 10);
    // The last select made lies in Keeper, which is neither the first stack of the list nor the
    // newest. Going by list order would show Stack 1, going by creation would show Spare.
    studio.select(first, shot, 0, 1);
    studio.select(keeper, shot, 1, 2);
    studio.select(first, shot, 2, 3);
    studio.select(keeper, shot, 3, 4);
    studio.reload();
    ASSERT_TRUE(drawer.state.currentStack());
    EXPECT_EQ(drawer.state.currentStack()->id, keeper);
    ASSERT_EQ(drawer.state.laneStacks().size(), 1u);
    EXPECT_EQ(drawer.state.laneStacks().front().id, keeper);
    EXPECT_EQ(drawer.state.items().size(), 2u);
    // Once a stack is current, a reload keeps it whatever is kept elsewhere.
    studio.select(spare, shot, 4, 5);
    studio.reload();
    EXPECT_EQ(drawer.state.currentStack()->id, keeper);

    // Another project with stacks but no selects opens on its newest stack.
    const ProjectID other =
        studio.service.thread.run([&] { return createProject(*studio.service.store, "Other", {}, true).id; });
    const StackID older =
        studio.service.thread.run([&] { return insertStack(*studio.service.store, other, "Old", std::nullopt).id; });
    const StackID newer =
        studio.service.thread.run([&] { return insertStack(*studio.service.store, other, "New", std::nullopt).id; });
    studio.project = other;
    studio.reload();
    ASSERT_TRUE(drawer.state.currentStack());
    EXPECT_NE(drawer.state.currentStack()->id, older);
    EXPECT_EQ(drawer.state.currentStack()->id, newer);
}

TEST(DrawerReload, EmptyHintWithoutAKeepChordAndEmptyLanesAmongSeveral) {
    DrawerStudio studio;
    ASSERT_TRUE(KeymapCenter::shared().bind({}, "stack.add").empty());
    EXPECT_EQ(StackBlocksView::emptyHint(), "No selects yet");
    // The keymap is shared by the tests of one process; left unbound, it would fail those that
    // need the keep chord.
    KeymapCenter::shared().resetAll();

    const StackID a = studio.stack("A");
    studio.stack("B");
    studio.fill(a, 2, 3);
    studio.reload(a);
    studio.drawer->state.showLanes({studio.drawer->state.stacks()[0], studio.drawer->state.stacks()[1]});
    // showLanes changes which stacks are shown; the reload after it reads the selects of both. B
    // has none and still keeps its lane.
    studio.reload();
    ASSERT_EQ(studio.drawer->views.blocks->lanes.size(), 2u);
    EXPECT_TRUE(studio.drawer->views.blocks->lanes[1].durations.empty());
    EXPECT_EQ(studio.drawer->views.blocks->lanes[1].name, "B");
}

TEST(DrawerReload, AFailedStacksReadKeepsTheStacksAndCreatesNone) {
    DrawerStudio studio;
    const StackID a = studio.stack("Interviews");
    studio.stack("B-roll");
    studio.fill(a, 3, 2);
    studio.reload();
    ASSERT_EQ(studio.drawer->state.stacks().size(), 2u);

    // With the table renamed, reading the stacks fails instead of returning none. The difference
    // matters because an empty list makes a reload create Stack 1.
    studio.service.thread.run([&] { studio.service.store->connection()->run("ALTER TABLE stack RENAME TO gone"); });
    studio.reload();
    // The second failed reload starts from what the first left. The completion callback has to run
    // after a failure too, as the fixture waits for it.
    studio.reload();
    studio.service.thread.run([&] { studio.service.store->connection()->run("ALTER TABLE gone RENAME TO stack"); });
    EXPECT_EQ(studio.drawer->state.stacks().size(), 2u);
    EXPECT_EQ(studio.drawer->state.currentStack()->name, "Interviews");
    EXPECT_EQ(studio.stacksNow().size(), 2u);
    // The two stacks above were inserted straight into the store and are not counted as commands,
    // so zero means the drawer sent none.
    EXPECT_EQ(studio.commandsRun("create_stack"), 0);
}

TEST(DrawerSelection, ClicksShiftAndControlOnBlocks) {
    DrawerStudio studio;
    const StackID stack = studio.stack("Selects");
    studio.fill(stack, 8, 4);
    studio.reload();
    studio.open();
    DrawerController& drawer = *studio.drawer;
    StackBlocksView& blocks = *drawer.views.blocks;
    const auto click = [&](int index, Qt::KeyboardModifiers keys = {}) {
        const QPointF centre = blocks.blockFrames(0)[std::size_t(index)].center();
        QTest::mouseClick(&blocks, Qt::LeftButton, keys, centre.toPoint());
    };
    click(5);
    EXPECT_EQ(studio.selection(), (std::vector<int>{5}));
    click(2, Qt::ShiftModifier);
    EXPECT_EQ(studio.selection(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(drawer.state.selectedIndex(), 2);
    EXPECT_EQ(drawer.state.anchorIndex(), 5);
    click(7, Qt::ControlModifier);
    EXPECT_EQ(studio.selection(), (std::vector<int>{2, 3, 4, 5, 7}));
    EXPECT_EQ(drawer.state.selectedIndex(), 7);
    // A control click on a selected block takes it out. The lead stays at 7, but the anchor moves
    // to 3, although 3 is no longer selected.
    click(3, Qt::ControlModifier);
    EXPECT_EQ(studio.selection(), (std::vector<int>{2, 4, 5, 7}));
    // The blocks show what is selected, the lead among them.
    EXPECT_EQ(blocks.selected.size(), 4u);
    EXPECT_EQ(blocks.selectedLead, (Position{0, 7}));
    // Shift with Control held extends.
    click(0, Qt::ShiftModifier | Qt::ControlModifier);
    // The run reaches from the anchor at 3 to 0 and replaces the old selection, so 4, 5 and 7 drop
    // out.
    EXPECT_EQ(studio.selection(), (std::vector<int>{0, 1, 2, 3}));
}

TEST(DrawerSelection, ToggleAndExtendKeepTheirLeadAndAnchor) {
    DrawerStudio studio;
    const StackID stack = studio.stack("Selects");
    studio.fill(stack, 8, 4);
    studio.reload();
    DrawerController& drawer = *studio.drawer;
    drawer.select(1);
    drawer.select(3, BlockSelect::toggle);
    drawer.select(6, BlockSelect::toggle);
    // The second toggle takes 6 out again: the lead passes to 3, which is still selected, while
    // the anchor stays on 6.
    drawer.select(6, BlockSelect::toggle);
    EXPECT_EQ(studio.selection(), (std::vector<int>{1, 3}));
    EXPECT_EQ(drawer.state.selectedIndex(), 3);
    EXPECT_EQ(drawer.state.anchorIndex(), 6);
    // Eight selects have indices 0 to 7, so 8 lies past the end and clears everything. The
    // extension that follows finds no anchor and selects 4 alone.
    drawer.select(8);
    EXPECT_TRUE(studio.selection().empty());
    EXPECT_FALSE(drawer.state.selectedIndex());
    EXPECT_FALSE(drawer.state.anchorIndex());
    drawer.select(4, BlockSelect::extend);
    EXPECT_EQ(studio.selection(), (std::vector<int>{4}));
}

TEST(DrawerSelection, ReorderAndReloadKeepTheSameSelectsSelected) {
    DrawerStudio studio;
    const StackID stack = studio.stack("Selects");
    const std::vector<RangeID> ids = studio.fill(stack, 6, 2);
    studio.reload();
    DrawerController& drawer = *studio.drawer;
    drawer.select(4);
    drawer.select(2, BlockSelect::extend);
    ASSERT_EQ(studio.selection(), (std::vector<int>{2, 3, 4}));
    // Elsewhere, selects 2 to 4 go to the front.
    studio.service.thread.run([&] { reorderRanges(*studio.service.studio, {ids[2], ids[3], ids[4]}, stack, 0); });
    studio.reload();
    EXPECT_EQ(studio.selection(), (std::vector<int>{0, 1, 2}));
    // Selects are matched by range id: ids[2], the lead, was at 2 and is now at 0. The anchor was
    // at 4 and does not follow ids[4] to 2; it starts again at the first selected index.
    EXPECT_EQ(drawer.state.selectedIndex(), 0);
    EXPECT_EQ(drawer.state.item(*drawer.state.selectedIndex())->range.id, ids[2]);
    EXPECT_EQ(drawer.state.anchorIndex(), 0);
}

TEST(DrawerSelection, ArrowsMoveWithinTheStackAndBetweenLanes) {
    DrawerStudio studio;
    const StackID a = studio.stack("A");
    const StackID b = studio.stack("B");
    studio.fill(a, 5, 2);
    studio.fill(b, 2, 2, "B001.mov");
    studio.reload(a);
    DrawerController& drawer = *studio.drawer;
    std::vector<QString>& said = studio.host.said;
    said.clear();

    drawer.moveSelection(-1, false);
    EXPECT_EQ(drawer.state.selectedIndex(), 0);
    drawer.select(4);
    drawer.moveSelection(1, false);
    EXPECT_EQ(drawer.state.selectedIndex(), 4);

    drawer.state.showLanes({drawer.state.stacks()[0], drawer.state.stacks()[1]});
    studio.reload();
    // The lead in A is 4, but B has only indices 0 and 1, so the switch lands on B's last select.
    drawer.switchLane(1);
    ASSERT_TRUE(drawer.state.currentStack());
    EXPECT_EQ(drawer.state.currentStack()->name, "B");
    EXPECT_EQ(drawer.state.selectedIndex(), 1);
    EXPECT_EQ(said, (std::vector<QString>{"B"}));
    drawer.switchLane(1);
    EXPECT_EQ(drawer.state.currentStack()->name, "B");
}

TEST(DrawerSelection, AClickOnAnotherLaneMakesItCurrentAndSelectsTheBlockAlone) {
    DrawerStudio studio;
    const StackID a = studio.stack("A");
    const StackID b = studio.stack("B");
    studio.fill(a, 3, 2);
    studio.fill(b, 3, 2, "B001.mov");
    studio.reload(a);
    DrawerController& drawer = *studio.drawer;
    drawer.state.showLanes({drawer.state.stacks()[0], drawer.state.stacks()[1]});
    studio.reload();
    drawer.select(0);
    studio.host.stacksChosen.clear();
    // Lane 1, index 2, as the view would report it. Within one stack a toggle would add to the
    // selection; here the block's stack becomes current first, so select 0 of A is dropped.
    drawer.views.blocks->hooks.onSelect({1, 2}, SelectMode::toggle);
    ASSERT_FALSE(studio.host.stacksChosen.empty());
    const std::optional<Stack> told = studio.host.stacksChosen.back();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->name, "B");
    EXPECT_EQ(studio.selection(), (std::vector<int>{2}));
    EXPECT_EQ(drawer.state.items().front().range.stackID, b);
}

} // namespace
} // namespace tarnix
