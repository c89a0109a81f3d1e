/*
 * Checks the commands that create, rename, retarget and delete stacks, each through the stored
 * rows, the undo history and the count of stack changes. Commands given the studio are the ones
 * under test; calls given the store only read rows or clear them between cases. An undo must
 * restore rows equal to the earlier ones, ids included, because later steps and the saved copies
 * here find the stack by its id.
 */
#include <gtest/gtest.h>

#include "core/search/index_loader.h"
#include "core/stacks/stack_commands.h"
#include "store/outcomes.h"
#include "support/stacks_fixture.h"

namespace tarnix {
namespace {

struct StackCommandsTest : ::testing::Test, testing::StacksStudio {
    std::vector<std::int64_t> positions() {
        std::vector<std::int64_t> found;
        for (const Stack& stack : stacks(studio, project)) found.push_back(stack.position);
        return found;
    }
};

TEST_F(StackCommandsTest, DeletedPositionsStayFreeUnlessTheyWereTheLast) {
    struct Case {
        int deleted;
        std::vector<std::int64_t> after;
    };
    // A new stack goes one past the highest position left. Stacks start at 0, 1 and 2: deleting
    // the middle one leaves 0 and 2, so the next gets 3 and the gap stays, while deleting the last
    // leaves 0 and 1, so the next gets 2 again.
    for (const Case& c : {Case{1, {0, 2, 3}}, Case{2, {0, 1, 2}}}) {
        // Clears what the previous case left, so that positions count from 0 again.
        for (const Stack& stack : stacks(studio, project)) deleteStack(store, stack.id);
        std::vector<Stack> made;
        for (const char* name : {"", "Same", "Same"}) made.push_back(createStack(studio, project, name));
        deleteStack(studio, made[static_cast<std::size_t>(c.deleted)].id);
        const Stack next = createStack(studio, project, "Next");
        EXPECT_EQ(positions(), c.after) << "deleting " << c.deleted;
        EXPECT_EQ(next.position, c.after.back());
        EXPECT_EQ(next.targetSeconds, std::nullopt);
        EXPECT_EQ(next.chapter, std::nullopt);
    }
    // Empty and repeated names are kept as given.
    EXPECT_EQ(stacks(studio, project)[0].name, "");
}

TEST_F(StackCommandsTest, UndoAndRedoAlternateEachChange) {
    const Stack made = createStack(studio, project, "Cuts");
    setStackTarget(studio, made.id, 90.0);
    renameStack(studio, made.id, "Selects");
    setStackTarget(studio, made.id, std::nullopt);
    // Each of the four commands counts once, the creation included.
    EXPECT_EQ(stackChanges, 4);

    UndoManager& undo = studio.undoManager;
    // The name belongs to the step the next undo would take, here the clearing of the target,
    // which brings back 90.
    ASSERT_EQ(undo.undoActionName(), "Stack Target");
    undo.undo();
    EXPECT_EQ(stack(store, made.id)->targetSeconds, 90.0);
    undo.redo();
    EXPECT_EQ(stack(store, made.id)->targetSeconds, std::nullopt);
    undo.undo();
    ASSERT_EQ(undo.undoActionName(), "Rename Stack");
    undo.undo();
    EXPECT_EQ(stack(store, made.id)->name, "Cuts");
    undo.undo();
    ASSERT_EQ(undo.undoActionName(), "New Stack");
    undo.undo();
    EXPECT_EQ(stack(store, made.id), std::nullopt);
    undo.redo();
    // Equal as a whole: the redone creation has the old id, the first name and no target, since
    // the later steps are still undone.
    EXPECT_EQ(stack(store, made.id), made);
    // The seven are five undos and two redos.
    EXPECT_EQ(stackChanges, 4 + 7); // and one for each undo or redo
}

TEST_F(StackCommandsTest, UndoingADeleteBringsSelectsBackAndTakesTheirOutcomesBack) {
    const Stack made = createStack(studio, project, "Picks");
    select(made.id, "own/1");
    select(made.id);
    select(made.id, "found/2", 1);
    const std::vector<Range> before = ranges(store, made.id);

    deleteStack(studio, made.id);
    EXPECT_EQ(stack(store, made.id), std::nullopt);
    EXPECT_TRUE(ranges(store, made.id).empty());
    const std::vector<PrepOutcomeEvent> removed = outcomeEvents(store, std::nullopt);
    // Three selects went but only two events came, as the one selected without a moment leaves
    // none.
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].outcome, PrepOutcome::removed);
    // Deleting selects also marks the search index as out of date.
    EXPECT_TRUE(indexLoader(studio).stale);

    ASSERT_EQ(studio.undoManager.undoActionName(), "Delete Stack");
    studio.undoManager.undo();
    EXPECT_EQ(stack(store, made.id), made);
    EXPECT_EQ(ranges(store, made.id), before);
    EXPECT_TRUE(outcomeEvents(store, std::nullopt).empty());

    studio.undoManager.redo();
    EXPECT_EQ(stack(store, made.id), std::nullopt);
    // Compares whole events, so the redo must write the same ones again and not merely as many.
    EXPECT_EQ(outcomeEvents(store, std::nullopt), removed);
}

TEST_F(StackCommandsTest, AStackThatIsGoneIsLeftAloneQuietly) {
    const StackID gone(999);
    renameStack(studio, gone, "x");
    setStackTarget(studio, gone, 3.0);
    deleteStack(studio, gone);
    // A command that finds no row must not announce a change, move the generation or add an undo
    // step that would do nothing; it still writes its timing row.
    EXPECT_EQ(stackChanges, 0);
    EXPECT_EQ(studio.stacksGeneration, 0);
    EXPECT_FALSE(studio.undoManager.canUndo());
    for (const char* action : {"rename_stack", "set_stack_target", "delete_stack"})
        EXPECT_EQ(timings(action).size(), 1u) << action;
}

} // namespace
} // namespace tarnix
