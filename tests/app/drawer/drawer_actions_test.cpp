/*
 * Drives the stack drawer's controller from a DrawerStudio fixture and checks what ends up stored,
 * selected, said to the host and drawn. Tests first put stacks, shots and selects in place, then
 * reload so that the drawer shows them, and only then select blocks and act on them. An action
 * that stores something finishes later, as a command followed by a reload, so results are read
 * after settleAfter. An action expected to store nothing is followed by a plain settle or checked
 * at once, since no command would arrive to end the wait.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include "app/drawer/selects_filmstrip.h"
#include "app/drawer/stack_list.h"
#include "app/drawer/stack_progress_view.h"
#include "app/kit/segmented_control.h"
#include "app/kit/status_line.h"
#include "drawer_fixture.h"

namespace tarnix {
namespace {

using testing::DrawerStudio;

// Runs an action that stores something and reloads, to its end.
void settleAfter(DrawerStudio& studio, const std::function<void()>& action) {
    // The sum covers the five commands these actions can send, so one helper serves trims,
    // reorders, removals, claims and moves. It is taken before the action, because a command that
    // had already run by the first look would otherwise go unnoticed.
    const std::int64_t before = studio.commandsRun("set_range") + studio.commandsRun("reorder_stack") +
                                studio.commandsRun("remove_range") + studio.commandsRun("claim_ranges") +
                                studio.commandsRun("move_range");
    action();
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
    // unsettled state.
    ASSERT_TRUE(testing::processEventsUntil([&] {
        return studio.commandsRun("set_range") + studio.commandsRun("reorder_stack") +
                   studio.commandsRun("remove_range") + studio.commandsRun("claim_ranges") +
                   studio.commandsRun("move_range") >
               before;
    }));
    // The command having run does not mean the drawer has caught up; settling lets the reload
    // finish before selection and items are read.
    studio.settle();
}

// Cases where the range must stay as it was still go through settleAfter, so a trim held at a
// limit is expected to send its command all the same.
TEST(DrawerActions, FrameTrimsSnapAndHoldToTheClipAndEachOther) {
    // outPoint picks the edge to move and later the direction. A duration of 0 makes the shot a
    // photo, and an fps of 0 stands for no known rate.
    struct Case {
        const char* what;
        double in, out, duration, fps;
        bool outPoint, later;
        double wantIn, wantOut;
    };
    // One frame at 25 fps is 0.04 s, so an in point at 1.0 goes to 1.04. The range 2.0 to 2.04 is
    // a single frame, and moving either edge inward would empty it, so neither moves.
    const std::vector<Case> cases{
        {"in later at 25 fps", 1.0, 3.0, 10, 25, false, true, 1.04, 3.0},
        {"in earlier at 0", 0, 3.0, 10, 25, false, false, 0, 3.0},
        {"out later at the clip's end", 1.0, 10.0, 10, 25, true, true, 1.0, 10.0},
        {"one frame cannot lose its out", 2.0, 2.04, 10, 25, true, false, 2.0, 2.04},
        {"one frame cannot lose its in", 2.0, 2.04, 10, 25, false, true, 2.0, 2.04},
        {"no rate trims in thirtieths", 1.0, 3.0, 10, 0, true, false, 1.0, 3.0 - 1.0 / 30},
        {"a photo's out is not held to no duration", 0, 5.0, 0, 0, true, true, 0, 5.0 + 1.0 / 30},
    };
    for (const Case& c : cases) {
        DrawerStudio studio;
        const StackID stack = studio.stack("Selects");
        const ShotID shot =
            studio.shot("A001.mov", c.duration, c.fps, c.duration > 0 ? MediaKind::video : MediaKind::photo);
        studio.select(stack, shot, c.in, c.out);
        studio.reload();
        studio.drawer->select(0);
        settleAfter(studio, [&] {
            if (c.later)
                studio.drawer->trim(c.outPoint, true);
            else
                studio.drawer->trim(c.outPoint, false);
        });
        const Range trimmed = studio.rangesOf(stack).front();
        // Steps such as 0.04 and 1/30 have no exact binary form, hence the tolerance.
        EXPECT_NEAR(trimmed.range.start, c.wantIn, 1e-9) << c.what;
        EXPECT_NEAR(trimmed.range.end, c.wantOut, 1e-9) << c.what;
    }
}

TEST(DrawerActions, LargeTrimsMoveByTheKeymapsStep) {
    DrawerStudio studio;
    const StackID stack = studio.stack("Selects");
    studio.select(stack, studio.shot("A001.mov", 30, 25), 4, 10);
    studio.reload();
    studio.drawer->select(0);
    // The out point goes from 10 back by 2 s to 8.
    settleAfter(studio, [&] { studio.drawer->trim(true, false, StepSize{StepSize::Seconds{2}}); });
    EXPECT_NEAR(studio.rangesOf(stack).front().range.end, 8, 1e-9);
    // Ten frames at the shot's 25 fps are 0.4 s, so the in point goes from 4 to 4.4.
    settleAfter(studio, [&] { studio.drawer->trim(false, true, StepSize{StepSize::Frames{10}}); });
    EXPECT_NEAR(studio.rangesOf(stack).front().range.start, 4.4, 1e-9);
}

TEST(DrawerActions, ReorderGathersTheSelectionAndAnEdgeBlockStays) {
    DrawerStudio studio;
    const StackID stack = studio.stack("Selects");
    const std::vector<RangeID> ids = studio.fill(stack, 7, 2);
    studio.reload();
    DrawerController& drawer = *studio.drawer;
    drawer.select(0);
    // The first block has nowhere earlier to go, so no command may run; settleAfter would wait
    // here in vain.
    drawer.moveSelectedItems(-1);
    studio.settle();
    EXPECT_EQ(studio.commandsRun("reorder_stack"), 0);

    drawer.select(2);
    drawer.select(5, BlockSelect::toggle);
    // With 2 and 5 selected out of 0 to 6, the others stay in order and the pair lands together
    // one place after where its first block stood: 0, 1, 3, 2, 5, 4, 6. The selection follows the
    // blocks to 3 and 4.
    settleAfter(studio, [&] { drawer.moveSelectedItems(1); });
    const std::vector<Range> now = studio.rangesOf(stack);
    EXPECT_EQ(now[3].id, ids[2]);
    EXPECT_EQ(now[4].id, ids[5]);
    EXPECT_EQ(studio.selection(), (std::vector<int>{3, 4}));
}

TEST(DrawerActions, ClaimMoveAndRemoveSayWhatTheyDid) {
    DrawerStudio studio;
    const StackID stack = studio.stack("Selects");
    const StackID interviews = studio.stack("Interviews");
    const ShotID shot = studio.shot("A001.mov", 60);
    std::vector<RangeID> ids;
    // Six one-second selects, of which the first three carry a moment; claiming is what clears it.
    for (int index = 0; index < 6; ++index)
        ids.push_back(studio.select(stack, shot, index, index + 1,
                                    index < 3 ? std::optional<std::string>("wedding/vows") : std::nullopt));
    studio.reload(stack);
    DrawerController& drawer = *studio.drawer;
    std::vector<QString>& said = studio.host.said;
    said.clear();

    // The first claim comes before the test selects a block, the second on one without a moment.
    // Both are answered at once, so nothing is awaited.
    drawer.claimSelectedItems();
    drawer.select(4);
    drawer.claimSelectedItems();
    EXPECT_EQ(said, (std::vector<QString>{"already yours", "already yours"}));

    drawer.select(0);
    drawer.select(2, BlockSelect::extend);
    settleAfter(studio, [&] { drawer.claimSelectedItems(); });
    EXPECT_EQ(said.back(), "3 made yours");
    for (const Range& range : studio.rangesOf(stack)) EXPECT_FALSE(range.moment);

    drawer.select(1);
    drawer.select(3, BlockSelect::extend);
    // The argument is a stack's index, here Interviews. Blocks 1 to 3 leave, and the selection
    // stays at index 1, now held by the block that was at 4.
    settleAfter(studio, [&] { drawer.moveToStack(1); });
    EXPECT_EQ(said.back(), "moved 3 to Interviews");
    EXPECT_EQ(studio.rangesOf(interviews).size(), 3u);
    EXPECT_EQ(drawer.state.selectedIndex(), 1);
    // The current stack is no place to move to.
    drawer.moveToStack(0);
    studio.settle();
    EXPECT_EQ(said.back(), "moved 3 to Interviews");

    // Removing the last select selects the new last.
    drawer.select(2);
    settleAfter(studio, [&] { drawer.removeSelectedItems(); });
    EXPECT_EQ(drawer.state.items().size(), 2u);
    EXPECT_EQ(drawer.state.selectedIndex(), 1);
    drawer.select(0);
    drawer.select(1, BlockSelect::extend);
    settleAfter(studio, [&] { drawer.removeSelectedItems(); });
    EXPECT_TRUE(drawer.state.items().empty());
    EXPECT_FALSE(drawer.state.selectedIndex());
}

TEST(DrawerActions, TheSelectsMenuFollowsTheSelection) {
    DrawerStudio studio;
    const StackID stack = studio.stack("Selects");
    const ShotID shot = studio.shot("Harbour_A.mov", 60);
    studio.select(stack, shot, 0, 2, std::string("wedding/vows"));
    studio.select(stack, shot, 2, 4);
    studio.select(stack, shot, 4, 6);
    studio.select(stack, shot, 6, 8);
    studio.reload();
    studio.open();
    DrawerController& drawer = *studio.drawer;
    const auto titles = [](QMenu& menu) {
        std::vector<QString> all;
        for (QAction* action : menu.actions())
            if (!action->isSeparator()) all.push_back(action->text());
        return all;
    };

    // A right click on an unselected block selects it alone first.
    drawer.select(0);
    drawer.select(1, BlockSelect::toggle);
    std::unique_ptr<QMenu> shown;
    // Copied before the hook is replaced, so the wrapper below can call the real one. The wrapper
    // keeps the menu for inspection and hands the view an empty pointer.
    const auto selectsMenu = drawer.views.blocks->hooks.contextMenu;
    drawer.views.blocks->hooks.contextMenu = [&](StackBlocksView::Position at) {
        shown = selectsMenu(at);
        return std::unique_ptr<QMenu>();
    };
    // Index 3 is the fourth block, outside the selection of 0 and 1.
    const QPoint third = drawer.views.blocks->blockFrames(0)[3].center().toPoint();
    QContextMenuEvent right(QContextMenuEvent::Mouse, third, drawer.views.blocks->mapToGlobal(third));
    QApplication::sendEvent(drawer.views.blocks, &right);
    EXPECT_EQ(studio.selection(), (std::vector<int>{3}));
    ASSERT_TRUE(shown);
    // One stack: no move submenu.
    EXPECT_EQ(titles(*shown), (std::vector<QString>{"Preview from Here", "Open Source Shot", "More Like This",
                                                    "Show in File Manager", "Remove Harbour_A"}));

    studio.stack("Interviews");
    studio.reload();
    // Blocks 0 to 2 include the one with a moment, which brings in the claim entry; blocks 1 to 3
    // further down have none, and the entry is gone. Entries for a single select are left out in
    // both cases.
    drawer.select(0);
    drawer.select(2, BlockSelect::extend);
    std::unique_ptr<QMenu> three = selectsMenu({0, 0});
    EXPECT_EQ(titles(*three),
              (std::vector<QString>{"Move 3 to Stack", "Show in File Manager", "Make 3 Mine", "Remove 3 selects"}));
    QMenu* move = three->actions().front()->menu();
    ASSERT_NE(move, nullptr);
    // The entry reads 2 although it stands alone, as the current stack is not offered.
    EXPECT_EQ(titles(*move), (std::vector<QString>{"2  Interviews"}));
    drawer.select(1);
    drawer.select(3, BlockSelect::extend);
    EXPECT_EQ(titles(*selectsMenu({0, 0})),
              (std::vector<QString>{"Move 3 to Stack", "Show in File Manager", "Remove 3 selects"}));
}

TEST(DrawerChrome, CountsTimesAndTargetReadAsTheEditorExpects) {
    DrawerStudio studio;
    const StackID stack = studio.stack("Interviews", 90.0);
    // Twelve selects of 220 s in all.
    studio.fill(stack, 10, 20);
    // Ten selects of 20 s and two of 10 s give 220 s, shown as 3:40.
    studio.fill(stack, 2, 10, "B001.mov");
    studio.reload();
    DrawerController& drawer = *studio.drawer;
    EXPECT_EQ(drawer.views.stripCount->text(), "12 · 3:40");
    EXPECT_EQ(drawer.views.targetField->text(), "Target 1:30");
    EXPECT_EQ(drawer.views.timeLabel->text(), "0:00 / 3:40 ·");
    ASSERT_EQ(drawer.views.table->rows->rowCount(), 1);
    EXPECT_EQ(drawer.views.table->rows->cells().front().summary, "12 · 3:40");
    EXPECT_EQ(drawer.views.table->rows->cells().front().accessibleName, "Interviews, 12 selects, 3:40");
    // The strip shows the newest five and counts the others.
    ASSERT_TRUE(testing::processEventsUntil([&] { return drawer.views.filmstrip->cells.size() == 5; }));
    // Twelve selects less the five shown.
    EXPECT_EQ(drawer.views.filmstrip->more->text(), "+7");
    EXPECT_EQ(drawer.views.filmstrip->accessibleName(), "12 selects. Click to open the stack.");
}

TEST(DrawerChrome, PreviewReportsMoveTheTimeAndTheSelectionNotTheBlocks) {
    DrawerStudio studio;
    const StackID stack = studio.stack("Selects");
    // The selects last 10, 30 and 25 s, 65 s in all, so the second plays from 10 to 40 and the
    // third from 40 to 65.
    studio.select(stack, studio.shot("A001.mov", 60), 0, 10);
    studio.select(stack, studio.shot("B001.mov", 60), 0, 30);
    studio.select(stack, studio.shot("C001.mov", 60), 0, 25);
    studio.reload();
    studio.open();
    DrawerController& drawer = *studio.drawer;
    drawer.select(1);
    drawer.previewFromSelection(0, true);
    ASSERT_EQ(studio.host.previews.size(), 1u);
    EXPECT_EQ(studio.host.previews.front().second, 1);
    EXPECT_FALSE(drawer.views.modeControl->isEnabled());
    studio.settle();
    // Counted after settling, so that drawing caused by the start of the preview is not blamed on
    // the ticks.
    const int drawn = drawer.views.blocks->drawCount;
    // The last tick reports 12.29 s, still inside select 1; the label drops the fraction and reads
    // 0:12.
    for (int tick = 0; tick < 30; ++tick) drawer.setPreviewElapsed(12 + tick * 0.01, 1);
    // Delivers pending paint events, so a needless redraw of the blocks would show in the count.
    QApplication::processEvents();
    EXPECT_EQ(drawer.views.timeLabel->text(), "0:12 / 1:05 ·");
    EXPECT_EQ(drawer.state.selectedIndex(), 1);
    EXPECT_EQ(drawer.views.blocks->drawCount, drawn);
    EXPECT_FALSE(drawer.views.blocks->playheadLayer->isHidden());
    // The progress bar and the selection follow the playing select.
    EXPECT_DOUBLE_EQ(drawer.views.progress->elapsed, 12.29);
    drawer.setPreviewElapsed(50, 2);
    EXPECT_EQ(drawer.state.selectedIndex(), 2);
}

} // namespace
} // namespace tarnix
