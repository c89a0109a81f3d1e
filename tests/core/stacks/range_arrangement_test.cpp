/*
 * Exercises the commands that reorder, move, remove and claim selects, together with the outcome
 * rows that record what became of preparation's picks. Tests insert selects straight into the
 * store, run a command through the studio, then compare the stored order, moments and outcomes
 * before and after undo. The name on top of the undo history shows whether a command registered a
 * step: the fixture's own stacks leave "New Stack" there, and inserting selects adds nothing. A
 * select with a moment is a pick; one without belongs to the user, and several commands turn the
 * first into the second.
 */
#include <gtest/gtest.h>

#include <unordered_map>

#include "core/stacks/range_arrangement.h"
#include "core/stacks/select_outcomes.h"
#include "core/stacks/stack_commands.h"
#include "store/outcomes.h"
#include "support/stacks_fixture.h"

namespace tarnix {
namespace {

using Ids = std::vector<RangeID>;

struct RangeArrangementTest : ::testing::Test, testing::StacksStudio {
    // Both stacks are made by command after the base has built the studio and project, so each
    // test starts with undo steps in its history.
    StackID stack = createStack(studio, project, "Cuts").id;
    StackID other = createStack(studio, project, "Other").id;

    // Preparation's picks A, B, C, ... in the stack, each with its moment.
    Ids picks(StackID in, int count) {
        Ids ids;
        for (int k = 0; k < count; ++k) ids.push_back(select(in, "own/" + std::to_string(k)).id);
        return ids;
    }

    // Keyed by id, so two results compare equal whatever order the selects are in.
    std::unordered_map<RangeID, std::optional<std::string>> moments(StackID in) {
        std::unordered_map<RangeID, std::optional<std::string>> found;
        for (const Range& range : ranges(store, in)) found[range.id] = range.moment;
        return found;
    }

    std::size_t outcomes(PrepOutcome outcome) {
        std::size_t count = 0;
        // Adds the comparison itself, one for a match and zero otherwise.
        for (const PrepOutcomeEvent& event : outcomeEvents(store, std::nullopt)) count += event.outcome == outcome;
        return count;
    }
};

TEST_F(RangeArrangementTest, ReorderPutsTheNamedSelectsAtTheHeldPosition) {
    struct Case {
        std::vector<int> named; // indexes into A, B, C, D
        std::int64_t position;
        std::vector<int> after;
        const char* undoName; // empty when nothing changed
    };
    // The position counts places once the named selects are lifted out. Taking D from A, B, C, D
    // leaves A, B, C, and position 1 gives A, D, B, C. Position 9 is held to the end and -3 to the
    // front. B at 1 lands where it was, which counts as no change.
    const Case cases[] = {
        {{3}, 1, {0, 3, 1, 2}, "Reorder"}, {{3, 0}, 0, {3, 0, 1, 2}, "Reorder 2"},
        {{1}, 9, {0, 2, 3, 1}, "Reorder"}, {{1}, -3, {1, 0, 2, 3}, "Reorder"},
        {{1}, 1, {0, 1, 2, 3}, ""},
    };
    for (const Case& c : cases) {
        const StackID fresh = createStack(studio, project, "Fresh").id;
        const Ids abcd = picks(fresh, 4);
        const auto before = moments(fresh);
        // Read just before the command, to show later that a reorder without effect left the
        // history alone.
        const std::string top = studio.undoManager.undoActionName();
        Ids named, expected;
        for (int k : c.named) named.push_back(abcd[static_cast<std::size_t>(k)]);
        for (int k : c.after) expected.push_back(abcd[static_cast<std::size_t>(k)]);

        reorderRanges(studio, named, fresh, c.position);
        EXPECT_EQ(order(fresh), expected) << c.position;
        // Nothing moved, so the picks keep their moments, and there is no step to undo.
        if (*c.undoName == '\0') {
            EXPECT_EQ(moments(fresh), before);
            EXPECT_EQ(studio.undoManager.undoActionName(), top);
            continue;
        }
        // Placing a pick by hand makes it the user's own: its moment is cleared, and undo has to
        // give it back.
        EXPECT_EQ(range(store, named[0])->moment, std::nullopt);
        ASSERT_EQ(studio.undoManager.undoActionName(), c.undoName);
        studio.undoManager.undo();
        EXPECT_EQ(order(fresh), abcd);
        EXPECT_EQ(moments(fresh), before);
    }
    // With the changed cases undone and the last one without effect, no moved outcome remains.
    EXPECT_EQ(outcomes(PrepOutcome::moved), 0u);
}

TEST_F(RangeArrangementTest, MovedSelectsLandInTheOrderNamedAndUndoPutsThemBack) {
    const Ids from = picks(stack, 5);
    const Ids into = picks(other, 2);
    // Named against their order in the stack, to show that the list decides: the fourth lands
    // before the second.
    moveRanges(studio, {from[3], from[1]}, other, 0);
    EXPECT_EQ(order(other), (Ids{from[3], from[1], into[0], into[1]}));
    EXPECT_EQ(order(stack), (Ids{from[0], from[2], from[4]}));
    EXPECT_EQ(outcomes(PrepOutcome::moved), 2u);

    ASSERT_EQ(studio.undoManager.undoActionName(), "Move 2 to Stack");
    studio.undoManager.undo();
    EXPECT_EQ(order(stack), from);
    EXPECT_EQ(moments(stack).at(from[1]), "own/1");
    // Undo withdraws the outcome rows along with the move.
    EXPECT_EQ(outcomes(PrepOutcome::moved), 0u);

    // A position before the first counts as the first.
    moveRanges(studio, {from[0], from[4]}, other, -2);
    EXPECT_EQ(order(other), (Ids{from[0], from[4], into[0], into[1]}));
    // Without a position the select goes to the end.
    moveRanges(studio, {from[2]}, other, std::nullopt);
    EXPECT_EQ(order(other).back(), from[2]);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Move to Stack");
}

TEST_F(RangeArrangementTest, RemovedSelectsComeBackWithTheirIdsMomentsAndReasons) {
    const Ids five = picks(stack, 5);
    // Whole rows are kept, not just ids, so a field lost on the way back would show.
    const std::vector<Range> before = ranges(store, stack);
    removeRanges(studio, {five[3], five[1]});
    EXPECT_EQ(order(stack), (Ids{five[0], five[2], five[4]}));
    const std::vector<PrepOutcomeEvent> removed = outcomeEvents(store, std::nullopt);
    EXPECT_EQ(removed.size(), 2u);

    ASSERT_EQ(studio.undoManager.undoActionName(), "Remove 2 from Stack");
    studio.undoManager.undo();
    EXPECT_EQ(ranges(store, stack), before);
    EXPECT_TRUE(outcomeEvents(store, std::nullopt).empty());
    studio.undoManager.redo();
    // Redo must restore rows equal to those undo took away.
    EXPECT_EQ(outcomeEvents(store, std::nullopt), removed);
}

TEST_F(RangeArrangementTest, AFailingWriteLeavesEverySelectWhereItWas) {
    const Ids from = picks(stack, 3);
    const std::vector<Range> before = ranges(store, stack);
    const int changes = stackChanges;
    // The refused select is named second, so a change already made to the first has to be rolled
    // back with it.
    failWritesOf(from[2]);
    EXPECT_ANY_THROW(moveRanges(studio, {from[0], from[2]}, other, 0));
    EXPECT_ANY_THROW(removeRanges(studio, {from[0], from[2]}));
    EXPECT_EQ(ranges(store, stack), before);
    EXPECT_TRUE(ranges(store, other).empty());
    EXPECT_TRUE(outcomeEvents(store, std::nullopt).empty());
    // A failed command does not report a stack change either.
    EXPECT_EQ(stackChanges, changes);
    EXPECT_EQ(studio.undoManager.undoActionName(), "New Stack");
}

TEST_F(RangeArrangementTest, ClaimingClearsOnlyThePicks) {
    const Range pick = select(stack, "own/1");
    const Range mine = select(stack);
    const Range second = select(stack, "found/2");
    // Its one select has no moment to clear, so the call is logged but registers no step. The
    // empty list after it is not even logged.
    claimRanges(studio, {mine.id});
    claimRanges(studio, {});
    EXPECT_EQ(studio.undoManager.undoActionName(), "New Stack");

    claimRanges(studio, {pick.id, mine.id, second.id});
    EXPECT_EQ(moments(stack), (std::unordered_map<RangeID, std::optional<std::string>>{
                                  {pick.id, std::nullopt}, {mine.id, std::nullopt}, {second.id, std::nullopt}}));
    // Claiming clears the moment but keeps the reason given for the pick.
    EXPECT_EQ(range(store, pick.id)->why, "why");
    // Three selects are named but two were picks, so there are two outcomes and the step says
    // "Make 2 Mine".
    EXPECT_EQ(outcomes(PrepOutcome::claimed), 2u);
    ASSERT_EQ(studio.undoManager.undoActionName(), "Make 2 Mine");
    studio.undoManager.undo();
    EXPECT_EQ(moments(stack).at(second.id), "found/2");
    // The log holds how many were named, not how many changed.
    EXPECT_EQ(timings("claim_ranges"), (std::vector<std::optional<std::string>>{"1", "3"}));
}

TEST_F(RangeArrangementTest, EmptyListsAreLoggedAndChangeNothing) {
    reorderRanges(studio, {}, stack, 0);
    moveRanges(studio, {}, other, 0);
    removeRanges(studio, {});
    // Unlike claiming, these three log an empty list, with a count of 0.
    for (const char* action : {"reorder_stack", "move_range", "remove_range"})
        EXPECT_EQ(timings(action), (std::vector<std::optional<std::string>>{"0"})) << action;
    EXPECT_EQ(studio.undoManager.undoActionName(), "New Stack");
}

TEST_F(RangeArrangementTest, OutcomesAreLoggedOncePerPick) {
    const Range pick = select(stack, "own/1");
    const Range mine = select(stack);
    // A select without a moment is not a pick, so no outcome is recorded for it.
    recordOutcome(studio, PrepOutcome::removed, {{mine.id, std::nullopt}});
    EXPECT_TRUE(studio.outcomesThisCommand.empty());
    // The same pick twice in one call yields one row.
    recordOutcome(studio, PrepOutcome::removed, {{pick.id, "own/1"}, {pick.id, "own/1"}});
    EXPECT_EQ(studio.outcomesThisCommand.size(), 1u);
    // Nothing undoes an export, so its rows wait for no undo step.
    recordOutcome(studio, PrepOutcome::kept, {{pick.id, "own/1"}});
    EXPECT_EQ(studio.outcomesThisCommand.size(), 1u);
    // One removed row and one kept row: a different outcome for the same pick is recorded
    // separately.
    EXPECT_EQ(outcomeEvents(store, std::nullopt).size(), 2u);
}

} // namespace
} // namespace tarnix
