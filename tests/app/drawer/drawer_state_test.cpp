/*
 * Checks DrawerState by itself, with no studio, window or event loop: stacks and selects are built
 * by hand and handed over in the order takeStacks, takeLaneItems, settleSelection. The helper
 * showing wraps these calls up and gives a state with stack 1 current and nothing selected. The
 * tests then apply choices, and many compare lead, selected indices and anchor at once through
 * picked. Tables of cases run each case on a state of its own and name it when it fails.
 */
#include "app/drawer/drawer_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tarnix {
namespace {

Stack stackOf(std::int64_t id, std::string name = "S") {
    return Stack{StackID{id}, ProjectID{1}, std::move(name), id, std::nullopt, std::nullopt};
}

// Selects one second long at 25 fps, ids counted from `firstRange`.
std::vector<StackItem> selectsOf(StackID stack, int count, std::int64_t firstRange = 1) {
    std::vector<StackItem> selects;
    for (int index = 0; index < count; ++index) {
        StackItem select;
        select.range.id = RangeID{firstRange + index};
        select.range.stackID = stack;
        // Clip time and stack time differ: index 2 covers 20 to 21 seconds in its clip, but 2 to 3
        // in the stack, where the one-second selects follow each other without gaps.
        select.range.range = {10.0 * index, 10.0 * index + 1};
        select.clip.fps = 25;
        select.clip.duration = 100;
        selects.push_back(select);
    }
    return selects;
}

// One stack of the selects, shown alone and current.
DrawerState showing(std::vector<StackItem> selects) {
    DrawerState state;
    state.takeStacks({stackOf(1)}, StackID{1}, std::nullopt);
    // takeStacks empties the lanes' selects, so they are handed over after it, and before the
    // selection is settled against them.
    state.takeLaneItems(StackID{1}, std::move(selects));
    state.settleSelection(std::nullopt, {}, std::nullopt);
    return state;
}

DrawerState showing(int count) { return showing(selectsOf(StackID{1}, count)); }

// A default Picked means nothing selected. The anchor may be an index that is not among the
// indices, as after a select is toggled off.
struct Picked {
    std::optional<int> lead;
    std::vector<int> indices;
    std::optional<int> anchor;
    bool operator==(const Picked&) const = default;
};

Picked picked(const DrawerState& state) {
    return {state.selectedIndex(), state.selectedIndices(), state.anchorIndex()};
}

TEST(DrawerState, ClicksReplaceExtendFromTheAnchorAndToggle) {
    struct Step {
        std::optional<int> index;
        BlockSelect how;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Picked want;
    };
    using enum BlockSelect;
    // An extension rebuilds the run from the anchor and does not add to it: with the anchor at 1,
    // going to 4 and then to 2 leaves 1 and 2. An index outside 0 to 4 clears on replace but
    // changes nothing on extend or toggle.
    const std::vector<Case> cases{
        {"a click chooses one", {{2, replace}}, {2, {2}, 2}},
        {"an extension reaches back from the anchor", {{4, replace}, {1, extend}}, {1, {1, 2, 3, 4}, 4}},
        {"a second extension keeps the anchor", {{1, replace}, {4, extend}, {2, extend}}, {2, {1, 2}, 1}},
        {"an extension with nothing chosen chooses one", {{3, extend}}, {3, {3}, 3}},
        {"a toggle adds in order and leads", {{4, replace}, {1, toggle}}, {1, {1, 4}, 1}},
        {"toggling the lead off passes the lead on", {{1, replace}, {4, toggle}, {4, toggle}}, {1, {1}, 4}},
        {"a click past the selects clears", {{2, replace}, {9, replace}}, {std::nullopt, {}, std::nullopt}},
        {"no place clears", {{2, replace}, {std::nullopt, replace}}, {std::nullopt, {}, std::nullopt}},
        {"an extension or toggle past the selects is passed over",
         {{2, replace}, {9, extend}, {-1, toggle}},
         {2, {2}, 2}},
    };
    for (const Case& c : cases) {
        DrawerState state = showing(5);
        for (const Step& step : c.steps) state.select(step.index, step.how);
        EXPECT_EQ(picked(state), c.want) << c.what;
    }
}

TEST(DrawerState, AClickInAnotherLaneMakesItsStackCurrentWithThatSelectAlone) {
    DrawerState state = showing(3);
    state.showLanes({stackOf(1), stackOf(2, "B")});
    state.takeLaneItems(StackID{2}, selectsOf(StackID{2}, 4, 10));
    state.select(0);
    state.select(2, BlockSelect::extend);

    EXPECT_EQ(state.selectInLane(5, 0, BlockSelect::replace), DrawerState::LaneChoice::outside);
    EXPECT_EQ(state.currentStack()->id, StackID{1});

    // The anchor at 0 belongs to stack 1, so this extension acts as a plain click and sets a new
    // anchor at 3. The next one, within stack 2, runs from there back to 1.
    EXPECT_EQ(state.selectInLane(1, 3, BlockSelect::extend), DrawerState::LaneChoice::otherStack);
    EXPECT_EQ(state.currentStack()->id, StackID{2});
    EXPECT_EQ(state.items().size(), 4u);
    EXPECT_EQ(picked(state), (Picked{3, {3}, 3})) << "another stack's block is chosen alone";
    EXPECT_EQ(state.selectedItem()->range.id, RangeID{13});

    EXPECT_EQ(state.selectInLane(1, 1, BlockSelect::extend), DrawerState::LaneChoice::sameStack);
    EXPECT_EQ(picked(state), (Picked{1, {1, 2, 3}, 3}));
}

TEST(DrawerState, AReloadChoosesTheCurrentStackAndKeepsTheLanesStillThere) {
    struct Case {
        const char* what;
        std::optional<std::int64_t> shown;
        std::vector<std::int64_t> lanes;
        std::vector<std::int64_t> read;
        std::optional<std::int64_t> selecting;
        std::optional<std::int64_t> latest;
        std::optional<std::int64_t> wantCurrent;
        std::vector<std::int64_t> wantLanes;
    };
    // Lanes missing from the read are dropped. When 4 goes from lanes 2 and 4, the first stack
    // read, 1, becomes current and the lanes are 2 and 1. A selecting stack that is no lane
    // replaces them all, while a latest one joins them: latest 2 beside lane 1 gives 1 and 2.
    const std::vector<Case> cases{
        {"the shown stack stays", 2, {1, 2}, {1, 2, 3}, {}, {}, 2, {1, 2}},
        {"a stack asked for is shown alone", 2, {1, 2}, {1, 2, 3}, 3, {}, 3, {3}},
        {"a stack asked for among the lanes keeps them", 2, {1, 2}, {1, 2, 3}, 1, {}, 1, {1, 2}},
        {"taking up goes where the editor last kept", {}, {}, {1, 2, 3}, {}, 3, 3, {3}},
        {"a latest stack wins over the shown one", 1, {1}, {1, 2}, {}, 2, 2, {1, 2}},
        {"a shown stack that went gives way to the first", 4, {2, 4}, {1, 2}, {}, {}, 1, {2, 1}},
        {"no stacks, no lanes", 1, {1}, {}, {}, {}, {}, {}},
    };
    const auto ids = [](const std::vector<Stack>& stacks) {
        std::vector<std::int64_t> raw;
        for (const Stack& stack : stacks) raw.push_back(stack.id.raw);
        return raw;
    };
    const auto stack = [](std::optional<std::int64_t> id) {
        return id ? std::optional<StackID>(StackID{*id}) : std::nullopt;
    };
    for (const Case& c : cases) {
        DrawerState state;
        std::vector<Stack> lanes;
        for (std::int64_t lane : c.lanes) lanes.push_back(stackOf(lane));
        state.showLanes(lanes);
        if (c.shown) state.expectStack(stackOf(*c.shown));
        state.takeLaneItems(StackID{1}, selectsOf(StackID{1}, 2));
        std::vector<Stack> read;
        // The new name shows that a kept lane takes over the stack as read and does not hold on to
        // its old copy.
        for (std::int64_t id : c.read) read.push_back(stackOf(id, "fresh"));

        state.takeStacks(read, stack(c.selecting), stack(c.latest));
        EXPECT_EQ(state.currentStack() ? std::optional(state.currentStack()->id.raw) : std::nullopt, c.wantCurrent)
            << c.what;
        EXPECT_EQ(ids(state.laneStacks()), c.wantLanes) << c.what;
        for (const Stack& lane : state.laneStacks()) EXPECT_EQ(lane.name, "fresh") << c.what;
        EXPECT_TRUE(state.laneItems().empty()) << c.what << ": the lanes' selects are read again";
    }
}

TEST(DrawerState, ASettledReloadFindsTheSelectionAgainByItsSelects) {
    // The selects 2 and 3 (lead 3) moved to the front.
    DrawerState moved = showing(0);
    std::vector<StackItem> order = selectsOf(StackID{1}, 5);
    // Rotating the first three turns ids 1, 2, 3, 4, 5 into 2, 3, 1, 4, 5. The state had no old
    // places to fall back on, so indices 0 and 1 come from the ids, with range 3 leading at index
    // 1 and the anchor at the first of them.
    std::rotate(order.begin(), order.begin() + 1, order.begin() + 3);
    moved.takeLaneItems(StackID{1}, order);
    moved.settleSelection(StackID{1}, {RangeID{2}, RangeID{3}}, RangeID{3});
    EXPECT_EQ(moved.items(), order);
    EXPECT_EQ(picked(moved), (Picked{1, {0, 1}, 0}));

    // One of them went: the places stay, cut to the selects left.
    DrawerState removed = showing(5);
    removed.select(3);
    removed.select(4, BlockSelect::extend);
    // Range 5 is gone, so the old places 3 and 4 are cut to the four selects left: 3 remains, and
    // the lead moves there from 4.
    removed.takeLaneItems(StackID{1}, selectsOf(StackID{1}, 4));
    removed.settleSelection(StackID{1}, {RangeID{4}, RangeID{5}}, RangeID{5});
    EXPECT_EQ(picked(removed), (Picked{3, {3}, 3}));

    // Another stack: no ids are looked for, and an empty one has no lead.
    DrawerState other = showing(2);
    other.select(1);
    other.takeLaneItems(StackID{1}, {});
    other.settleSelection(StackID{7}, {RangeID{2}}, RangeID{2});
    EXPECT_FALSE(other.selectedIndex());
    EXPECT_TRUE(other.selectedIndices().empty());
}

TEST(DrawerState, AStackShownAgainGetsItsSelectionBackWithinItsSelects) {
    DrawerState state = showing(6);
    state.select(2);
    state.select(5, BlockSelect::toggle);
    state.rememberSelection();
    EXPECT_FALSE(state.restoreSelection(StackID{2})) << "nothing was kept for another stack";

    state.takeLaneItems(StackID{1}, selectsOf(StackID{1}, 4));
    state.settleSelection(std::nullopt, {}, std::nullopt);
    // Clears the live selection, so what comes back can only be the remembered one: 2 and 5 were
    // kept, four selects are left, and 2 remains.
    state.select(std::nullopt);
    ASSERT_TRUE(state.restoreSelection(StackID{1}));
    EXPECT_EQ(picked(state), (Picked{2, {2}, 2})) << "the lead that went gives way to the last kept";
}

TEST(DrawerState, MovedSelectsAreChosenWithinTheSelectsThereAre) {
    struct Case {
        const char* what;
        int first;
        int count;
        Picked want;
    };
    // Starting at 3 with a count of 3 would cover 3 to 5, but five selects end at 4. Unlike a
    // click, none of these sets an anchor.
    const std::vector<Case> cases{
        {"the run, its first the lead", 1, 2, {1, {1, 2}, std::nullopt}},
        {"cut at the end of the stack", 3, 3, {3, {3, 4}, std::nullopt}},
        {"past the end: the last select leads, chosen", 7, 2, {4, {4}, std::nullopt}},
    };
    for (const Case& c : cases) {
        DrawerState state = showing(5);
        state.selectMoved(c.first, c.count);
        EXPECT_EQ(picked(state), c.want) << c.what;
    }
    DrawerState empty = showing(0);
    empty.selectMoved(0, 2);
    EXPECT_EQ(picked(empty), (Picked{})) << "an empty stack has no lead";
}

TEST(DrawerState, ADroppedStackLeavesNothingToExtendFrom) {
    DrawerState state = showing(4);
    state.select(1);
    state.select(2, BlockSelect::extend);
    state.dropCurrentStack();
    EXPECT_FALSE(state.currentStack());
    EXPECT_EQ(picked(state), (Picked{}));
    // True although stack 1 carries project 1: taking stacks does not set the state's project.
    EXPECT_TRUE(state.setProject(ProjectID{1}));
    EXPECT_FALSE(state.setProject(ProjectID{1})) << "the same project asks for no reload";
}

TEST(DrawerState, ListChoicesBecomeTheLanesAndKeepTheCurrentStackAmongThem) {
    DrawerState state = showing(3);
    state.select(1);
    EXPECT_FALSE(state.showLanes({})) << "a list with nothing chosen leaves the lanes";
    EXPECT_FALSE(state.showLanes({stackOf(1)})) << "the same lanes";
    // Stack 1 moves from first lane to second and stays current with its selection, so it is
    // followed by id and not by position.
    EXPECT_TRUE(state.showLanes({stackOf(2), stackOf(1)}));
    EXPECT_EQ(state.currentStack()->id, StackID{1});
    EXPECT_EQ(state.selectedIndex(), 1);
    EXPECT_TRUE(state.showLanes({stackOf(3), stackOf(2)}));
    EXPECT_EQ(state.currentStack()->id, StackID{3}) << "the current stack left the lanes: the first is current";
    EXPECT_FALSE(state.selectedIndex());
}

TEST(DrawerState, TrimsMoveTheChosenPointByTheStepOfEachSelect) {
    std::vector<StackItem> selects = selectsOf(StackID{1}, 3);
    selects[2].clip.fps = 0;
    DrawerState state = showing(selects);
    state.select(0);
    state.select(2, BlockSelect::toggle);
    // trims passes in the length of one frame of each select's clip and takes the result as
    // seconds. Five frames are 5 / 25 = 0.2, so the out at 1 goes to 1.2; the third select's out
    // at 21 gains 5 / 30.
    const auto frames = [](std::int64_t count) { return [count](double frame) { return double(count) * frame; }; };

    const std::vector<RangeChange> outs = state.trims(true, true, frames(5));
    ASSERT_EQ(outs.size(), 2u);
    EXPECT_EQ(outs[0].range, RangeID{1});
    EXPECT_DOUBLE_EQ(outs[0].in, 0);
    EXPECT_DOUBLE_EQ(outs[0].out, 1.2) << "five frames at 25 fps";
    EXPECT_DOUBLE_EQ(outs[1].out, 21 + 5.0 / 30) << "a clip without a rate counts thirtieths";

    // Two seconds earlier would put the first in at -2, so it stops at 0; the other goes from 20
    // to 18. The function ignores the frame length, so both get the same step.
    const std::vector<RangeChange> ins = state.trims(false, false, [](double) { return 2.0; });
    EXPECT_DOUBLE_EQ(ins[0].in, 0) << "an in is held to the clip's start";
    EXPECT_DOUBLE_EQ(ins[1].in, 18);
    EXPECT_DOUBLE_EQ(ins[1].out, 21);

    state.select(std::nullopt);
    EXPECT_TRUE(state.trims(true, true, frames(1)).empty());
}

TEST(DrawerState, AReorderGathersTheSelectionAndStopsAtTheEnds) {
    struct Case {
        const char* what;
        std::vector<int> chosen;
        int offset;
        std::optional<int> want;
    };
    // The target is the index the first gathered select takes. Two selects fit no later than index
    // 3 in a stack of five, so the run from 2 moved by 5 stops there. No target means the order
    // would stay as it is; offset 0 still gives one for 0 and 2, as gathering them changes the
    // order.
    const std::vector<Case> cases{
        {"one later", {1}, 1, 2},
        {"the first cannot go earlier", {0, 1}, -1, std::nullopt},
        {"the last cannot go later", {4}, 1, std::nullopt},
        {"a scattered selection gathers where it is", {0, 2}, 0, 0},
        {"a run stops at the end", {2, 3}, 5, 3},
    };
    for (const Case& c : cases) {
        DrawerState state = showing(5);
        for (int index : c.chosen) state.select(index, BlockSelect::toggle);
        EXPECT_EQ(state.reorderTarget(c.offset), c.want) << c.what;
    }
    DrawerState none = showing(5);
    EXPECT_FALSE(none.reorderTarget(1)) << "nothing chosen";
}

TEST(DrawerState, ThePlayingSelectIsFoundByTheStacksTime) {
    const DrawerState state = showing(3);
    // A boundary belongs to the later select, so 1 gives index 1. The three selects end at 3
    // seconds, and a time past that gives the last.
    const std::vector<std::pair<double, int>> cases{{0, 0}, {0.99, 0}, {1, 1}, {2.5, 2}, {40, 2}};
    for (const auto& [seconds, index] : cases) EXPECT_EQ(state.itemIndexAt(seconds), index) << seconds;
    // An empty stack answers 0 too, so the result alone does not say that there is a select at
    // that index.
    EXPECT_EQ(showing(0).itemIndexAt(3), 0);
}

} // namespace
} // namespace tarnix
