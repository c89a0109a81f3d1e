/*
 * Drives the drawer's stack lanes and target field with mouse and key events, then compares the
 * ranges stored, the drawer's selection and the number of commands run. Each test fills stacks
 * through the fixture, shows them as lanes, makes a gesture and lets events run, because the
 * studio answers only then. A gesture that succeeds is awaited by the item the drawer shows, a
 * refused one by the message it gives. Command counts tell a stored change from one that was
 * skipped because nothing differed.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>

#include "app/kit/theme.h"
#include "core/stacks/stack_commands.h"
#include "drawer_fixture.h"

namespace tarnix {
namespace {

using Position = StackBlocksView::Position;
using testing::DrawerStudio;

// A press on `from`, a move of 3 points (still a press), one to `to` and a
// release there.
void drag(StackBlocksView& view, QPointF from, QPointF to) {
    QTest::mousePress(&view, Qt::LeftButton, {}, from.toPoint());
    // The moves are built by hand so that they carry the left button as held; the first stays
    // within the press distance and the second goes past it, as a real drag would.
    for (const QPointF at : {from + QPointF(3, 3), to}) {
        QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&view, &move);
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to.toPoint());
}

// The index isn't checked, so the lane must already be laid out with that block in it.
QPointF blockPoint(const StackBlocksView& view, int lane, int index) {
    return view.blockFrames(lane)[std::size_t(index)].center();
}

// A point whose insertion slot in the lane is `slot`.
QPointF slotPoint(const StackBlocksView& view, int lane, int slot) {
    // Slots count the gaps between blocks: slot 3 of five is aimed at 2 points inside the left
    // edge of block 3, and slot 5 at 2 points inside the right edge of block 4. An empty lane has
    // no block to aim at, so its own centre serves.
    const std::vector<QRectF> blocks = view.blockFrames(lane);
    if (blocks.empty()) return view.laneFrames()[std::size_t(lane)].center();
    if (slot < int(blocks.size())) return {blocks[std::size_t(slot)].left() + 2, blocks.front().center().y()};
    return {blocks.back().right() - 2, blocks.back().center().y()};
}

std::vector<RangeID> idsOf(const std::vector<Range>& ranges) {
    std::vector<RangeID> ids;
    for (const Range& range : ranges) ids.push_back(range.id);
    return ids;
}

// A drawer open on the given stacks as lanes, the first current, saying
// what it reports.
struct Lanes : DrawerStudio {
    // These are references into the fixture's host, so clearing them in show() clears the host's
    // own records.
    std::vector<QString>& said = host.said;
    std::vector<std::optional<Stack>>& stacksChosen = host.stacksChosen;
    int& itemsShown = host.itemsShown;

    void show(const std::vector<StackID>& lanes) {
        said.clear();
        stacksChosen.clear();
        itemsShown = 0;
        reload(lanes.front());
        std::vector<Stack> shown;
        // Looping over the wanted ids first keeps the lanes in the order asked for, whatever order
        // the studio lists its stacks in. An id it doesn't list is left out.
        for (const StackID lane : lanes)
            for (const Stack& stack : stacksNow())
                if (stack.id == lane) shown.push_back(stack);
        drawer->state.showLanes(shown);
        reload(lanes.front());
        open();
        window.activateWindow();
        QApplication::processEvents();
        // Block frames are what the gestures aim at, so the view needs a real width before any
        // point is taken from it.
        ASSERT_GT(drawer->views.blocks->width(), 400);
    }
    // Runs a gesture and waits until the drawer showed an item at the end of
    // what it started (the studio answers only once events are processed).
    void untilShown(const std::function<void()>& gesture) {
        // The count is read after the gesture has run, so an item shown during the gesture itself,
        // such as by its press, doesn't end the wait early.
        gesture();
        const int before = itemsShown;
        ASSERT_TRUE(testing::processEventsUntil([&] { return itemsShown > before; }));
        settle();
    }
};

// Slots are counted with the dragged blocks still in place. Dragging block 1 to slot 3 therefore
// lands it at 2, since one block ahead of the slot left. With blocks 1 to 3 of six going to slot
// 5, three leave, so they land at 2 to 4, before old block 5.
TEST(BlockMoves, DraggingAlongALaneReordersAndSelectsWhatMoved) {
    struct Case {
        const char* what;
        int count;
        std::vector<int> selected;
        int dragged, slot;
        std::vector<int> order;
        std::vector<int> selection;
        int lead;
    };
    const std::vector<Case> cases{
        {"the third of five, unselected, to the front", 5, {4}, 2, 0, {2, 0, 1, 3, 4}, {0}, 0},
        {"one place to the right", 5, {}, 1, 3, {0, 2, 1, 3, 4}, {2}, 2},
        {"three selected of six to the end", 6, {1, 2, 3}, 2, 5, {0, 4, 1, 2, 3, 5}, {2, 3, 4}, 4},
    };
    for (const Case& c : cases) {
        // A fresh studio for each case keeps the ids and command counts of one from reaching the
        // next.
        Lanes studio;
        const StackID stack = studio.stack("Selects");
        const std::vector<RangeID> ids = studio.fill(stack, c.count, 2);
        studio.show({stack});
        DrawerController& drawer = *studio.drawer;
        // Selecting the first and extending to the last makes the first the anchor and the last
        // the lead. The move must keep those roles: lead 3 becomes 4 and anchor 1 becomes 2.
        // Dragging a block outside the selection selects that block alone instead.
        if (!c.selected.empty()) {
            drawer.select(c.selected.front());
            drawer.select(c.selected.back(), BlockSelect::extend);
        }
        StackBlocksView& blocks = *drawer.views.blocks;
        studio.untilShown([&] { drag(blocks, blockPoint(blocks, 0, c.dragged), slotPoint(blocks, 0, c.slot)); });

        // The case's order lists old positions, so each is turned into the id the range had before
        // the move.
        std::vector<RangeID> order;
        for (int index : c.order) order.push_back(ids[std::size_t(index)]);
        EXPECT_EQ(idsOf(studio.rangesOf(stack)), order) << c.what;
        EXPECT_EQ(studio.selection(), c.selection) << c.what;
        EXPECT_EQ(drawer.state.selectedIndex(), c.lead) << c.what;
        EXPECT_EQ(drawer.state.anchorIndex(), c.selection.front()) << c.what;
        EXPECT_EQ(blocks.selectedLead, (Position{0, c.lead})) << c.what;
        // Moving several blocks is still one command, not one for each block.
        EXPECT_EQ(studio.commandsRun("reorder_stack"), 1) << c.what;
    }
}

// The offset is 4 points on each axis, about 5.7 in a straight line, and still counts as a press,
// so the limit applies to each axis separately.
TEST(BlockMoves, APressThatMovesNoMoreThanFourPointsMovesNothing) {
    Lanes studio;
    const StackID stack = studio.stack("Selects");
    const std::vector<RangeID> ids = studio.fill(stack, 4, 2);
    studio.show({stack});
    StackBlocksView& blocks = *studio.drawer->views.blocks;
    const QPointF at = blockPoint(blocks, 0, 1);
    QTest::mousePress(&blocks, Qt::LeftButton, {}, at.toPoint());
    const QPointF near = at + QPointF(4, -4);
    QMouseEvent move(QEvent::MouseMove, near, blocks.mapToGlobal(near), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&blocks, &move);
    EXPECT_FALSE(blocks.dropTarget);
    // The release is far away at slot 3, but with no move event past the limit before it no drag
    // has begun. What remains is a plain click, which selects block 1.
    QTest::mouseRelease(&blocks, Qt::LeftButton, {}, slotPoint(blocks, 0, 3).toPoint());
    studio.settle();
    EXPECT_EQ(studio.commandsRun("reorder_stack"), 0);
    EXPECT_EQ(idsOf(studio.rangesOf(stack)), ids);
    EXPECT_EQ(studio.selection(), std::vector<int>{1});
}

// Nothing leaves the target lane, so the slot is used as it is: three blocks dropped at slot 2 of
// a two-block lane become 2, 3 and 4. The status gives a count only for more than one, and the
// target lane becomes the current stack.
TEST(BlockMoves, DraggingToAnotherLaneMovesThereAndSaysSo) {
    struct Case {
        const char* what;
        std::vector<int> selected;
        int slot;
        QString status;
        std::vector<int> selection;
    };
    const std::vector<Case> cases{
        {"one to the front", {1}, 0, "moved to Interviews", {0}},
        {"three to the end", {0, 1, 2}, 2, "moved 3 to Interviews", {2, 3, 4}},
    };
    for (const Case& c : cases) {
        Lanes studio;
        const StackID selects = studio.stack("Selects");
        const StackID interviews = studio.stack("Interviews");
        const std::vector<RangeID> ids = studio.fill(selects, 4, 2);
        const std::vector<RangeID> there = studio.fill(interviews, 2, 3, "B001.mov");
        studio.show({selects, interviews});
        DrawerController& drawer = *studio.drawer;
        drawer.select(c.selected.front());
        drawer.select(c.selected.back(), BlockSelect::extend);
        StackBlocksView& blocks = *drawer.views.blocks;
        // Block 1 belongs to the selection in both cases, so grabbing it drags the whole selection
        // along.
        studio.untilShown([&] { drag(blocks, blockPoint(blocks, 0, 1), slotPoint(blocks, 1, c.slot)); });

        EXPECT_EQ(studio.said, std::vector<QString>{c.status}) << c.what;
        std::vector<RangeID> moved;
        for (int index : c.selected) moved.push_back(ids[std::size_t(index)]);
        std::vector<RangeID> expected = there;
        expected.insert(expected.begin() + c.slot, moved.begin(), moved.end());
        EXPECT_EQ(idsOf(studio.rangesOf(interviews)), expected) << c.what;
        ASSERT_TRUE(drawer.state.currentStack());
        EXPECT_EQ(drawer.state.currentStack()->id, interviews) << c.what;
        ASSERT_TRUE(studio.stacksChosen.back());
        EXPECT_EQ(studio.stacksChosen.back()->id, interviews) << c.what;
        EXPECT_EQ(studio.selection(), c.selection) << c.what;
        // After a move between lanes the lead is the first block moved, whereas a reorder within a
        // lane keeps the lead on the block that had it.
        EXPECT_EQ(drawer.state.selectedIndex(), c.slot) << c.what;
        EXPECT_EQ(blocks.selectedLead, (Position{1, c.slot})) << c.what;
    }
}

TEST(BlockMoves, AMoveTheStudioRefusesSaysWhyAndChangesNothing) {
    Lanes studio;
    const StackID selects = studio.stack("Selects");
    const StackID gone = studio.stack("Interviews");
    const std::vector<RangeID> ids = studio.fill(selects, 3, 2);
    studio.fill(gone, 1, 2, "B001.mov");
    studio.show({selects, gone});
    // The stack is deleted on the studio's own thread after the lanes are shown and without a
    // reload, so the drawer still draws a lane that can be dropped on.
    studio.service.thread.run([&] { deleteStack(*studio.service.studio, gone); });
    DrawerController& drawer = *studio.drawer;
    drawer.select(2);
    // Taken after the selection, so that an item shown by selecting isn't mistaken for one shown
    // by the refused move.
    const int shown = studio.itemsShown;
    StackBlocksView& blocks = *drawer.views.blocks;
    drag(blocks, blockPoint(blocks, 0, 2), slotPoint(blocks, 1, 0));
    // A refused move shows no item, so untilShown() would run into its time limit here; the
    // message is the sign that the answer came.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !studio.said.empty(); }));
    studio.settle();
    // The wording of the refusal is left open; it just mustn't read like the "moved" status of a
    // success.
    EXPECT_NE(studio.said.front().left(5), "moved");
    EXPECT_EQ(idsOf(studio.rangesOf(selects)), ids);
    EXPECT_EQ(drawer.state.currentStack()->id, selects);
    EXPECT_EQ(studio.selection(), std::vector<int>{2});
    EXPECT_EQ(studio.itemsShown, shown);
}

// A shot that belongs last needs no reorder_stack, as at slot 4 of four or in an empty lane; slot
// 1 of four takes exactly one. Either way the lane dropped on becomes current and the new range is
// the sole selection.
TEST(BlockDrops, ADroppedShotLandsAtItsSlotAndIsSelected) {
    struct Case {
        const char* what;
        int lane, slot;
        int index;
        std::int64_t reorders;
    };
    const std::vector<Case> cases{
        {"slot 1 of four", 0, 1, 1, 1},
        {"past the last of four", 0, 4, 4, 0},
        {"an empty lane below", 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Lanes studio;
        const StackID selects = studio.stack("Selects");
        const StackID empty = studio.stack("Interviews");
        studio.fill(selects, 4, 2);
        const ShotID dropped = studio.shot("C001.mov", 30);
        studio.show({selects, empty});
        const StackID into = c.lane == 0 ? selects : empty;
        // The hook is called directly with lane, slot, shot and the range's start and end, so no
        // drag-and-drop event is involved.
        studio.untilShown([&] { studio.drawer->views.blocks->hooks.onDropShot(c.lane, c.slot, dropped, 3, 7.5); });

        const std::vector<Range> now = studio.rangesOf(into);
        // Stops the case before the index below could run past the end if nothing was added.
        ASSERT_GT(now.size(), std::size_t(c.index)) << c.what;
        EXPECT_EQ(now[std::size_t(c.index)].shotID, dropped) << c.what;
        EXPECT_EQ(now[std::size_t(c.index)].range, (TimeRange{3, 7.5})) << c.what;
        EXPECT_EQ(studio.commandsRun("reorder_stack"), c.reorders) << c.what;
        EXPECT_EQ(studio.drawer->state.currentStack()->id, into) << c.what;
        EXPECT_EQ(studio.selection(), std::vector<int>{c.index}) << c.what;
    }
}

TEST(BlockDrops, AShotTheStackCannotTakeSaysWhyAndAddsNothing) {
    Lanes studio;
    const StackID selects = studio.stack("Selects");
    studio.fill(selects, 2, 2);
    const ShotID shot = studio.shot("C001.mov", 10);
    studio.show({selects});
    // Past the clip's end: nothing of the range is left.
    studio.drawer->views.blocks->hooks.onDropShot(0, 1, shot, 20, 25);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !studio.said.empty(); }));
    studio.settle();
    EXPECT_FALSE(studio.said.front().isEmpty());
    EXPECT_EQ(studio.rangesOf(selects).size(), 2u);
    EXPECT_EQ(studio.commandsRun("reorder_stack"), 0);
}

// An empty result means either that the stack has no target or that no stack has this id.
std::optional<double> targetOf(DrawerStudio& studio, StackID stack) {
    for (const Stack& made : studio.stacksNow())
        if (made.id == stack) return made.targetSeconds;
    return std::nullopt;
}

TEST(StackTarget, TypedTextAndReturnStoreWhatItSays) {
    struct Case {
        std::optional<double> before;
        // Nothing: Return without typing.
        const char* typed;
        std::optional<double> after;
        bool stored;
    };
    // Parts count as hours, minutes and seconds from the right: 1:02:03 is 3600 + 120 + 3 = 3723.
    // The word "target" is dropped in either case, and with nothing after it the target is
    // cleared. An unreadable part is skipped, so 1:xx:30 reads as 1:30, while four parts give 1.
    // In 1e308:0:0 the hours overflow to infinity when turned into seconds, so it is refused like
    // "inf".
    const std::vector<Case> cases{
        {7, "90", 90, true},
        {7, "1:30", 90, true},
        {7, "Target 1:30", 90, true},
        {7, "TARGET 1:02:03", 3723, true},
        {7, "1:xx:30", 90, true},
        {7, "1:2:3:4", 1, true},
        {7, "0:00:01.5", 1.5, true},
        {7, "target", std::nullopt, true},
        {7, "  ", std::nullopt, true},
        {std::nullopt, "target", std::nullopt, false},
        {90, "1:30", 90, false},
        // Untouched, the field's whole seconds must not replace the target.
        {90.5, nullptr, 90.5, false},
        // Only finite lengths of at least 0 count.
        {7, "inf", 7, false},
        {7, "-30", 7, false},
        {7, "1:-5", 7, false},
        {7, "nan:30", 7, false},
        {7, "1e308:0:0", 7, false},
    };
    // One studio serves all the cases, so each compares command counts as a difference from its
    // own start.
    Lanes studio;
    const StackID stack = studio.stack("Selects");
    studio.fill(stack, 1, 2);
    studio.show({stack});
    QLineEdit& field = *studio.drawer->views.targetField;
    for (const Case& c : cases) {
        const std::string what = c.typed ? c.typed : "(untouched)";
        // The starting target is written straight to the store on the studio's thread, then
        // reloaded so that the field shows it. The command count is read after this, which keeps
        // the setup out of the difference.
        studio.service.thread.run([&] { setStackTarget(*studio.service.store, stack, c.before); });
        studio.reload();
        const std::int64_t before = studio.commandsRun("set_stack_target");
        field.setFocus();
        ASSERT_TRUE(field.hasFocus());
        if (c.typed) {
            // Selecting everything makes the typed text replace the shown target instead of
            // joining it.
            field.selectAll();
            QTest::keyClicks(&field, c.typed);
        }
        QTest::keyClick(&field, Qt::Key_Return);
        // Only a stored target gives a command to wait for; the other cases rely on settle() to
        // let a mistaken one arrive before the count is checked.
        if (c.stored) {
            ASSERT_TRUE(testing::processEventsUntil([&] { return studio.commandsRun("set_stack_target") > before; }))
                << what;
        }
        studio.settle();
        EXPECT_EQ(studio.commandsRun("set_stack_target") - before, c.stored ? 1 : 0) << what;
        EXPECT_EQ(targetOf(studio, stack), c.after) << what;
        EXPECT_EQ(studio.drawer->state.currentStack()->targetSeconds, c.after) << what;
        EXPECT_FALSE(field.hasFocus()) << what;
        // Refused text doesn't stay in the field: it goes back to the target from before, or to
        // empty if there was none.
        if (c.typed && typedTarget(c.typed).refused) {
            EXPECT_EQ(field.text(), c.before ? QString("Target ") + formatDuration(*c.before).c_str() : QString())
                << what;
        }
    }
}

// The second argument of stack() is the target in seconds, so 90 is shown as 1:30.
TEST(StackTarget, EscapeRestoresTheShownTargetAndStoresNothing) {
    Lanes studio;
    const StackID stack = studio.stack("Selects", 90);
    studio.fill(stack, 1, 2);
    studio.show({stack});
    QLineEdit& field = *studio.drawer->views.targetField;
    EXPECT_EQ(field.text(), "Target 1:30");
    field.setFocus();
    ASSERT_TRUE(field.hasFocus());
    field.selectAll();
    QTest::keyClicks(&field, "45");
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(field.text(), "Target 1:30");
    EXPECT_FALSE(field.hasFocus());
    // Leaving the field afterwards stores nothing either.
    field.setFocus();
    // Moving the focus away ends the edit without Return or Escape, and the zero count below
    // covers both this and the Escape before it.
    studio.window.setFocus();
    studio.settle();
    EXPECT_EQ(studio.commandsRun("set_stack_target"), 0);
    EXPECT_EQ(targetOf(studio, stack), 90);
}

} // namespace
} // namespace tarnix
