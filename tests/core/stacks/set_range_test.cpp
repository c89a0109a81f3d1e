/*
 * Runs setRange against a studio with a real store and compares everything the call leaves behind:
 * the select's row, the outcome events, the undo step, the count of stack changes and the timing
 * rows. A shot other than the select's own makes a swap, while the same shot makes a trim with its
 * own undo name and outcome. Refusals are checked by the reverse, with the row, the undo history
 * and the outcomes all untouched. The fixture's stack and pick go in without counting as a change
 * or an undo step, so each test starts from zero.
 */
#include <gtest/gtest.h>

#include "core/stacks/set_range.h"
#include "core/studio/studio_error.h"
#include "core/studio/user_message.h"
#include "store/outcomes.h"
#include "support/stacks_fixture.h"

namespace tarnix {
namespace {

struct SetRangeTest : ::testing::Test, testing::StacksStudio {
    // Must stay declared before pick, whose initializer puts a select on this stack.
    StackID stack = insertStack(store, project, "Selects", std::nullopt).id;
    // A pick of preparation, on the first shot.
    Range pick = select(stack, "core/vows");

    std::vector<PrepOutcome> outcomes() {
        std::vector<PrepOutcome> found;
        for (const PrepOutcomeEvent& event : outcomeEvents(store, std::nullopt)) found.push_back(event.outcome);
        return found;
    }
};

TEST_F(SetRangeTest, ASwapIsOneStepThatKeepsTheSelectsPlace) {
    const Range other = select(stack);
    // The ends are cut to the clip: -1 to 14 asks for more than there is, and the row below holds
    // 0 to 10.
    setRange(studio, pick.id, video[2].id, -1, 14);
    Range swapped = pick;
    swapped.shotID = video[2].id;
    swapped.range = {0, 10};
    // A swap keeps the row's id and place but drops its moment, so the expected row is a copy of
    // pick with three fields changed.
    swapped.moment.reset();
    EXPECT_EQ(ranges(store, stack), (std::vector<Range>{swapped, other}));
    EXPECT_EQ(outcomes(), std::vector<PrepOutcome>{PrepOutcome::swapped});
    EXPECT_EQ(stackChanges, 1);
    EXPECT_EQ(timings("set_range"), std::vector<std::optional<std::string>>{"swap"});

    EXPECT_EQ(studio.undoManager.undoActionName(), "Swap");
    studio.undoManager.undo();
    EXPECT_EQ(ranges(store, stack), (std::vector<Range>{pick, other}));
    // Undo takes the outcome event itself away instead of adding an opposite one, and redo writes
    // it back.
    EXPECT_TRUE(outcomes().empty());
    studio.undoManager.redo();
    EXPECT_EQ(ranges(store, stack), (std::vector<Range>{swapped, other}));
    EXPECT_EQ(outcomes(), std::vector<PrepOutcome>{PrepOutcome::swapped});

    // The editor's own select leaves no outcome.
    setRange(studio, other.id, video[3].id, 8, 9);
    EXPECT_EQ(range(store, other.id)->shotID, video[3].id);
    EXPECT_EQ(outcomes().size(), 1u);
}

TEST_F(SetRangeTest, TheSelectsOwnShotIsAPlainTrim) {
    setRange(studio, pick.id, pick.shotID, 0.5, 2.5);
    const Range trimmed = *range(store, pick.id);
    EXPECT_EQ(trimmed.range, (TimeRange{0.5, 2.5}));
    EXPECT_EQ(studio.undoManager.undoActionName(), "Trim");
    EXPECT_EQ(outcomes(), std::vector<PrepOutcome>{PrepOutcome::trimmed});
    // The inner trim ends first, so its row comes before the swap's.
    EXPECT_EQ(timings("set_range"), (std::vector<std::optional<std::string>>{std::nullopt, "swap"}));
}

TEST_F(SetRangeTest, ARefusedSwapChangesNothing) {
    const ProjectID elsewhere = createProject(store, "Elsewhere", {}, true).id;
    const ClipID far = addClip(store, elsewhere, "/footage/far.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    // A real shot of a real clip, so the first case is refused for its project alone and not
    // because the id is unknown.
    const Shot farShot = replaceShots(store, far, {{{0, 2}, 0, std::vector<float>(StudioStore::vectorValues, 1)}})[0];
    struct Case {
        const char* name;
        ShotID shot;
        double in, out;
        StudioError::Case error;
    };
    // The third case runs forwards, 11 to 12, but lies wholly past the clip's end, so it counts as
    // empty just as the backwards 3 to 2 does.
    const Case cases[] = {
        {"a shot of another project", farShot.id, 0, 1, StudioError::Case::shotNotInProject},
        {"no such shot", ShotID(999), 0, 1, StudioError::Case::shotNotInProject},
        {"in past the clip's end", video[3].id, 11, 12, StudioError::Case::emptyRange},
        {"backwards", video[1].id, 3, 2, StudioError::Case::emptyRange},
    };
    for (const Case& c : cases) {
        try {
            setRange(studio, pick.id, c.shot, c.in, c.out);
            ADD_FAILURE() << c.name;
        } catch (const StudioError& error) {
            EXPECT_EQ(error.which(), c.error) << c.name;
        }
        EXPECT_EQ(range(store, pick.id), pick) << c.name;
    }
    EXPECT_FALSE(studio.undoManager.canUndo());
    EXPECT_TRUE(outcomes().empty());
    EXPECT_EQ(stackChanges, 0);
    // A refused call is still timed: four cases, four rows.
    EXPECT_EQ(timings("set_range").size(), 4u);
    EXPECT_EQ(userMessage(std::make_exception_ptr(StudioError(StudioError::Case::shotNotInProject))),
              "That shot is not in this select's project.");

    // A select with no row is no error.
    setRange(studio, RangeID(999), video[1].id, 0, 1);
    EXPECT_FALSE(studio.undoManager.canUndo());
}

} // namespace
} // namespace tarnix
