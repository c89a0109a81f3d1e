/*
 * Checks how stacks and the ranges inside them are created, ordered, moved, trimmed, deleted and
 * restored. The fixture gives each range a letter, so a stack's order can be compared as a short
 * string such as "abxcde", and reading that order also verifies that positions run from 0 without
 * gaps. Ranges start out with a moment, and a second string lists those that still have it, which
 * shows which edits clear it. Several tests also make a write fail and then check that nothing was
 * left half done.
 */
#include <gtest/gtest.h>

#include "store/outcomes.h"
#include "store/stacks.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct StacksTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    std::vector<ShotID> shots = studio.addShots(studio.addClip(project, "/m/a.mov"), 3);
    std::map<std::int64_t, std::string> letters; // range id to its name in the tests

    // A stack holding ranges named by the letters, in order, each marked
    // with the moment "m".
    StackID stackOf(const std::string& names) {
        const StackID stack = insertStack(*studio.store, project, "S", std::nullopt).id;
        for (char name : names) add(stack, std::string(1, name));
        return stack;
    }

    // Without a position the range goes to the end, which stackOf relies on to keep its letters in
    // order. All ranges made here use the same shot, bounds and moment, so only their ids tell
    // them apart.
    Range add(StackID stack, const std::string& name, std::optional<std::int64_t> position = std::nullopt) {
        const Range range = insertRange(*studio.store, stack, shots[0], {0, 1}, position, "m", std::nullopt);
        letters[range.id.raw] = name;
        return range;
    }

    // When a letter was used more than once, the range with the lowest id wins, because the map is
    // sorted by id. An unknown letter gives -1, an id that no range has, which tests use for a
    // range that doesn't exist.
    RangeID id(const std::string& name) {
        for (const auto& [raw, letter] : letters)
            if (letter == name) return RangeID(raw);
        return RangeID(-1);
    }

    // The stack's ranges by position, each as its letter, checking that the
    // positions are 0 to n-1.
    std::string order(StackID stack) {
        // The number of letters gathered so far is the position expected next, so a gap or a
        // duplicate fails at the range where it occurs.
        std::string names;
        for (const Range& range : ranges(*studio.store, stack)) {
            EXPECT_EQ(range.position, static_cast<std::int64_t>(names.size()));
            names += letters[range.id.raw];
        }
        return names;
    }

    // The letters of the stack's ranges that still carry their moment.
    std::string marked(StackID stack) {
        std::string names;
        for (const Range& range : ranges(*studio.store, stack))
            if (range.moment) names += letters[range.id.raw];
        return names;
    }
};

// A new stack goes one past the highest position, not at the number of stacks: after the one at 1
// is deleted, two remain at 0 and 2, and the next gets 3. The gap stays, unlike among ranges,
// where deleting closes it.
TEST_F(StacksTest, StackPositionsOnlyGrow) {
    const Stack first = insertStack(*studio.store, project, "First", std::nullopt);
    const Stack middle = insertStack(*studio.store, project, "Middle", "ceremony");
    const Stack last = insertStack(*studio.store, project, "Last", std::nullopt);
    EXPECT_EQ(middle, (Stack{middle.id, project, "Middle", 1, std::nullopt, "ceremony"}));
    deleteStack(*studio.store, middle.id);
    const Stack next = insertStack(*studio.store, project, "Next", std::nullopt);
    EXPECT_EQ(next.position, 3);
    EXPECT_EQ(stacks(*studio.store, project), (std::vector<Stack>{first, last, next}));
    EXPECT_EQ(stack(*studio.store, middle.id), std::nullopt);
    EXPECT_TRUE(stacks(*studio.store, studio.addProject("Empty")).empty());
    EXPECT_THROW(insertStack(*studio.store, ProjectID(999), "Orphan", std::nullopt), SQLiteError);
}

TEST_F(StacksTest, StackFieldsAreWrittenOneByOne) {
    const Stack stack = insertStack(*studio.store, project, "Draft", "dinner");
    renameStack(*studio.store, stack.id, "Final");
    setStackTarget(*studio.store, stack.id, 90.5);
    // The qualified name is needed because the local variable stack hides the function of the same
    // name.
    EXPECT_EQ(tarnix::stack(*studio.store, stack.id), (Stack{stack.id, project, "Final", 0, 90.5, "dinner"}));
    setStackTarget(*studio.store, stack.id, std::nullopt);
    setStackChapter(*studio.store, stack.id, std::nullopt);
    EXPECT_EQ(tarnix::stack(*studio.store, stack.id),
              (Stack{stack.id, project, "Final", 0, std::nullopt, std::nullopt}));
}

// Positions outside the stack are clamped, not refused: 9 in a stack of three appends, and -3
// inserts at the front.
TEST_F(StacksTest, InsertingOpensAPlaceAndDeletingClosesIt) {
    const struct {
        std::string stack;
        std::optional<std::int64_t> position;
        std::string expected;
    } cases[] = {
        {"", std::nullopt, "x"}, {"abcde", 2, "abxcde"}, {"abc", 9, "abcx"}, {"abc", 0, "xabc"}, {"abc", -3, "xabc"},
    };
    for (const auto& c : cases) {
        const StackID stack = stackOf(c.stack);
        add(stack, "x", c.position);
        EXPECT_EQ(order(stack), c.expected) << c.stack << " at " << c.position.value_or(99);
    }

    const StackID stack = stackOf("pqrs");
    const Range q = *range(*studio.store, id("q"));
    deleteRange(*studio.store, q.id);
    deleteRange(*studio.store, q.id); // gone already: nothing happens
    EXPECT_EQ(order(stack), "prs");
    // Passing the old id and position brings the deleted range back exactly as it was, so anything
    // that referred to it by id finds it again.
    EXPECT_EQ(insertRange(*studio.store, stack, q.shotID, q.range, q.position, q.moment, q.why, q.id), q);
    EXPECT_EQ(order(stack), "pqrs");
    // Both inserts fail, one on an id already in use and one on an unknown shot. They ask for
    // position 0, so if the shift that makes room were not undone, the order checked afterwards
    // would show a gap.
    EXPECT_THROW(insertRange(*studio.store, stack, q.shotID, q.range, 0, q.moment, q.why, q.id), SQLiteError);
    EXPECT_THROW(insertRange(*studio.store, stack, ShotID(999), q.range, 0, q.moment, q.why), SQLiteError);
    EXPECT_EQ(order(stack), "pqrs");
}

// Only the range that changes stacks loses its moment; the ranges that make room for it keep
// theirs. A missing position appends, and a negative one goes to the front.
TEST_F(StacksTest, MovingToAnotherStackClearsTheMoment) {
    const StackID from = stackOf("abc");
    const StackID to = stackOf("xyz");
    moveRange(*studio.store, id("b"), to, 1);
    EXPECT_EQ(order(from), "ac");
    EXPECT_EQ(order(to), "xbyz");
    EXPECT_EQ(marked(to), "xyz");
    moveRange(*studio.store, id("a"), to, std::nullopt);
    moveRange(*studio.store, id("c"), to, -1);
    EXPECT_EQ(order(to), "cxbyza");

    // The x is at position 1 here, so asking for 0 shows that a move into a range's own stack is
    // ignored even when the position differs. Changing the order within a stack is left to the
    // reorder functions.
    moveRange(*studio.store, id("x"), to, 0); // already there: nothing changes
    moveRange(*studio.store, RangeID(999), from, 0);
    EXPECT_EQ(order(to), "cxbyza");
    EXPECT_EQ(marked(to), "xyz");
}

// The index counts places among the ranges that stay. Moving d and b to 1 in "abcd" leaves "ac",
// and the pair goes in after the a, giving "adbc". The moved ranges take the order of the list,
// not their old one, a repeated id counts once, and ids from another stack or of no range are
// skipped. Moved ranges lose their moment.
TEST_F(StacksTest, ReorderRangesMovesThemTogether) {
    const StackID other = stackOf("z");
    const struct {
        std::vector<std::string> moving;
        std::int64_t index;
        std::string expected;
        std::string marked;
    } cases[] = {
        {{"d", "b"}, 0, "dbac", "ac"}, {{"d", "b"}, 7, "acdb", "ac"},      {{"d", "b"}, -2, "dbac", "ac"},
        {{"d", "b"}, 1, "adbc", "ac"}, {{"d", "d", "b"}, 0, "dbac", "ac"}, {{"z", "nobody"}, 0, "abcd", "abcd"},
    };
    for (const auto& c : cases) {
        // Every case builds a new "abcd" stack. Without clearing, id would return the ranges of
        // the first case, whose ids are lower, so z has to be registered again as well.
        letters.clear();
        const StackID stack = stackOf("abcd");
        letters[ranges(*studio.store, other)[0].id.raw] = "z";
        std::vector<RangeID> moving;
        for (const std::string& name : c.moving) moving.push_back(id(name));
        reorderRanges(*studio.store, stack, moving, c.index);
        EXPECT_EQ(order(stack), c.expected) << c.index;
        EXPECT_EQ(marked(stack), c.marked) << c.index;
    }
    EXPECT_EQ(order(other), "z");
}

TEST_F(StacksTest, ReorderRangeMovesOneWithinBounds) {
    const StackID stack = stackOf("abc");
    // The target is the final position: taking a from 0 to 2 turns "abc" into "bca".
    reorderRange(*studio.store, stack, 0, 2);
    EXPECT_EQ(order(stack), "bca");
    EXPECT_EQ(marked(stack), "bc");
    // Unlike reorderRanges, this one ignores positions outside the stack instead of clamping them;
    // for three ranges, 3 is already too far.
    for (const auto& [from, to] : {std::pair<std::int64_t, std::int64_t>{-1, 0}, {0, 3}, {3, 0}})
        reorderRange(*studio.store, stack, from, to);
    EXPECT_EQ(order(stack), "bca");
    // Moving a range to where it already is keeps the order but still clears its moment: c loses
    // it, and only b is left marked.
    reorderRange(*studio.store, stack, 1, 1);
    EXPECT_EQ(order(stack), "bca");
    EXPECT_EQ(marked(stack), "b");
}

TEST_F(StacksTest, SetRangePositionsWritesBackAnOrderOfItsStack) {
    const StackID stack = stackOf("abc");
    const StackID other = stackOf("x");
    // Each range gets its index in the list as its position. The x belongs to the other stack and
    // is not written, but it still uses up index 1, so a gets 2.
    setRangePositions(*studio.store, stack, {id("c"), id("x"), id("a")});
    EXPECT_EQ(range(*studio.store, id("c"))->position, 0);
    EXPECT_EQ(range(*studio.store, id("a"))->position, 2);
    EXPECT_EQ(order(other), "x");
    setRangePositions(*studio.store, stack, {id("a"), id("b"), id("c")});
    EXPECT_EQ(order(stack), "abc");
}

TEST_F(StacksTest, TrimmingClearsTheMomentAndUpdatingWritesItBack) {
    const StackID stack = stackOf("ab");
    setRangeBounds(*studio.store, id("a"), {0.25, 0.75});
    Range a = *range(*studio.store, id("a"));
    EXPECT_EQ(a.range, (TimeRange{0.25, 0.75}));
    EXPECT_EQ(a.moment, std::nullopt);

    // Writes shot, bounds, moment and reason in one go, so an edit that cleared the moment can be
    // taken back completely.
    const Range updated{a.id, stack, shots[2], {2, 2.5}, 0, std::string("core/arrival"), std::string("steady")};
    EXPECT_EQ(updateRange(*studio.store, KeptRange{updated, *shotPlace(*studio.store, shots[2])}), updated);
    EXPECT_EQ(range(*studio.store, id("a")), updated);

    clearRangeMoments(*studio.store, {id("a"), id("b")});
    EXPECT_EQ(marked(stack), "");
    setRangeMoments(*studio.store, {{id("a"), "m"}, {id("b"), std::nullopt}});
    EXPECT_EQ(marked(stack), "a");
    EXPECT_EQ(range(*studio.store, RangeID(999)), std::nullopt);
}

TEST_F(StacksTest, RestoreStackPutsBackItsRangesInPositionOrder) {
    const StackID stack = stackOf("abc");
    const Stack stored = *tarnix::stack(*studio.store, stack);
    // Has to be collected before the stack is deleted, because the ranges go with it and restoring
    // needs both the range and the place of its shot.
    std::vector<KeptRange> ranges = keptRanges(*studio.store, tarnix::ranges(*studio.store, stack));
    recordOutcomes(*studio.store, PrepOutcome::made, {ranges[0].select.id}, Date{1});
    deleteStack(*studio.store, stack);
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM range"), "0");
    EXPECT_EQ(outcomeEvents(*studio.store, std::nullopt).size(), 1u); // outcomes outlive their range

    // With the list reversed, the order "abc" can come back only from the stored positions.
    std::reverse(ranges.begin(), ranges.end());
    ranges[0].select.stackID = StackID(999); // the restored stack's id wins
    restoreStack(*studio.store, stored, ranges);
    EXPECT_EQ(tarnix::stack(*studio.store, stack), stored);
    EXPECT_EQ(order(stack), "abc");
    EXPECT_EQ(marked(stack), "abc");

    // The stack exists again, so restoring it a second time collides with its own id.
    EXPECT_THROW(restoreStack(*studio.store, stored, {}), SQLiteError);
    deleteStack(*studio.store, stack);
    ranges[1].place.clip = ClipID(999); // a clip with no shot to hold the select
    // The select still names an existing shot, so the wrong clip in its place is enough to stop
    // the restore. By then the stack could already have been inserted; the checks below make sure
    // that neither it nor any range remains.
    EXPECT_THROW(restoreStack(*studio.store, stored, ranges), Error);
    EXPECT_EQ(tarnix::stack(*studio.store, stack), std::nullopt);
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM range"), "0");
}

TEST_F(StacksTest, RangesGoWithTheirShots) {
    const StackID stack = stackOf("ab");
    insertRange(*studio.store, stack, shots[1], {1, 2}, std::nullopt, std::nullopt, std::nullopt);
    // Deleting the shot takes a and b with it, at positions 0 and 1, and leaves the third range at
    // 2.
    studio.sql->run("DELETE FROM shot WHERE id = ?", {shots[0]});
    EXPECT_EQ(ranges(*studio.store, stack).size(), 1u);
    // The gap a cascade leaves keeps positions distinct, and a reorder closes it.
    const RangeID left = ranges(*studio.store, stack)[0].id;
    insertRange(*studio.store, stack, shots[1], {1, 2}, 0, std::nullopt, std::nullopt);
    // Moving the remaining range to 0 renumbers the whole stack, so the two ranges end at 0 and 1.
    reorderRanges(*studio.store, stack, {left}, 0);
    std::vector<std::int64_t> positions;
    for (const Range& range : ranges(*studio.store, stack)) positions.push_back(range.position);
    EXPECT_EQ(positions, (std::vector<std::int64_t>{0, 1}));
}

} // namespace
} // namespace tarnix
