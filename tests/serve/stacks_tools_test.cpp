/*
 * Drives the stack and select tools by name and checks three things: the JSON answer, the rows
 * left in the store, and the name of the undo step. The fixture supplies one project and four
 * shots of 2.5 seconds from a 10-second clip. Many tests insert stacks and ranges straight into
 * the store, so that the tool under test is the first thing to act on them. Refused calls are
 * followed, where it matters, by a look at the rows to show that nothing moved.
 */
#include <gtest/gtest.h>

#include "stacks_tools_fixture.h"

namespace tarnix::testing {
namespace {

// Reads the ids from the store in the sequence ranges gives them, so order checks don't rely on a
// tool's answer.
std::vector<RangeID> order(StudioStore& store, StackID stack) {
    std::vector<RangeID> ids;
    for (const Range& range : ranges(store, stack)) ids.push_back(range.id);
    return ids;
}

TEST_F(StacksToolsTest, CreatesStacksAddsSelectsAndCountsThem) {
    const nlohmann::json made = call("create_stack", {{"project", project.raw}, {"name", "Selects"}});
    EXPECT_EQ(made["name"], "Selects");
    EXPECT_EQ(undoName(), "New Stack");
    // Later calls pass this id back as a plain number, the form in which the tools take ids.
    const std::int64_t selects = made["id"];
    call("create_stack", {{"project", project.raw}, {"name", "Empty"}});

    // The answer shows the points as stored: held inside the 10-second clip.
    const nlohmann::json added =
        call("add_range", {{"stack", selects}, {"shot", shots[1].id.raw}, {"in", -1}, {"out", 99}});
    // The shot covers 2.5 to 5, yet -1 to 99 becomes 0 to 10: the clip's ends are the limit, not
    // the shot's. The id is copied from the answer because it isn't what is being tested.
    EXPECT_EQ(added, (nlohmann::json{{"id", added["id"]}, {"in", 0.0}, {"out", 10.0}, {"position", 0}}));
    EXPECT_EQ(call("add_range", {{"stack", selects}, {"shot", shots[2].id.raw}, {"in", 5}, {"out", 7.5}})["position"],
              1);

    const nlohmann::json listed = call("stacks", {{"project", project.raw}})["stacks"];
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], (nlohmann::json{{"id", selects}, {"name", "Selects"}, {"position", 0}, {"items", 2}}));
    // Stacks are listed in the order they were made, and one without selects is still listed, with
    // 0 items.
    EXPECT_EQ(listed[1]["name"], "Empty");
    EXPECT_EQ(listed[1]["items"], 0);
    EXPECT_EQ(refusal("stacks", {{"project", 999}}), "There is no project 999.");

    EXPECT_EQ(refusal("create_stack", {{"project", project.raw}, {"name", ""}}),
              "name is required and must be a non-empty string");
    EXPECT_EQ(refusal("add_range", {{"stack", selects}, {"shot", shots[0].id.raw}, {"in", 1}}),
              "out is required and must be a number");
    // Tool names must match exactly: a capital, a missing letter or a trailing space is enough to
    // be refused.
    for (const char* name : {"Stacks", "stack", "stacks "})
        EXPECT_EQ(refusal(name, {{"project", project.raw}}), std::string("no tool named ") + name);

    // The stack still holds two selects here; deleting it doesn't require emptying it first.
    EXPECT_EQ(call("delete_stack", {{"stack", selects}}), MCPTools::ok());
    EXPECT_EQ(call("stacks", {{"project", project.raw}})["stacks"].size(), 1u);
}

TEST_F(StacksToolsTest, SetRangesReadsEveryChangeBeforeApplyingAny) {
    const StackID stack = insertStack(store, project, "Selects", std::nullopt).id;
    const Range first = insertRange(store, stack, shots[0].id, {0, 2.5}, std::nullopt, std::nullopt, std::nullopt);
    const Range second = insertRange(store, stack, shots[1].id, {2.5, 5}, std::nullopt, std::nullopt, std::nullopt);

    const std::string badChanges = "changes is required and must be a non-empty array of {range, in, out}";
    // A valid change on its own, reused below to stand ahead of broken ones in the same list.
    const nlohmann::json change = {{"range", first.id.raw}, {"in", 1}, {"out", 2}};
    struct Case {
        nlohmann::json arguments;
        std::string refusal;
    };
    // In turn: no key, an empty array, a bare object in place of an array, an entry that is no
    // object, an entry without out, and a good entry followed by one without range.
    const Case cases[] = {
        {nlohmann::json::object(), badChanges},
        {{{"changes", nlohmann::json::array()}}, badChanges},
        {{{"changes", change}}, badChanges},
        {{{"changes", {change, 3}}}, badChanges},
        {{{"changes", {{{"range", first.id.raw}, {"in", 1}}}}}, "out is required and must be a number"},
        {{{"changes", {change, {{"in", 1}, {"out", 2}}}}}, "range is required and must be an integer"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal("set_ranges", c.arguments), c.refusal) << c.arguments;
    // The last case began with a valid change to this range. Had changes been applied as they were
    // read, it would now be 1 to 2 instead of 0 to 2.5.
    EXPECT_EQ(ranges(store, stack)[0].range, first.range);

    EXPECT_EQ(call("set_ranges", {{"changes", {change, {{"range", second.id.raw}, {"in", 3}, {"out", 4.5}}}}}),
              (nlohmann::json{{"ok", true}, {"ranges", 2}}));
    // Both trims share one undo step, and its name carries their number.
    EXPECT_EQ(undoName(), "Trim 2");
    EXPECT_EQ(ranges(store, stack)[0].range, (TimeRange{1, 2}));
    EXPECT_EQ(ranges(store, stack)[1].range, (TimeRange{3, 4.5}));
}

TEST_F(StacksToolsTest, ReordersMovesRemovesAndClaimsSelects) {
    const StackID stack = insertStack(store, project, "Selects", std::nullopt).id;
    const StackID other = insertStack(store, project, "Other", std::nullopt).id;
    std::vector<Range> made;
    for (std::size_t k = 0; k < 3; ++k)
        made.push_back(
            insertRange(store, stack, shots[k].id, shots[k].range, std::nullopt, std::nullopt, std::nullopt));
    // Preparation's pick, made for a moment.
    const Range pick = insertRange(store, stack, shots[3].id, shots[3].range, std::nullopt, "vows", "why");
    // The claim below writes this id as a literal 4, so the test stops here if the numbering ever
    // differs.
    ASSERT_EQ(pick.id.raw, 4);
    const RangeID a = made[0].id, b = made[1].id, c = made[2].id;

    EXPECT_EQ(call("reorder_ranges", {{"ranges", {c.raw}}, {"stack", stack.raw}, {"position", 0}}), MCPTools::ok());
    // Taking c out of a, b, c, pick and putting it at 0 leaves the others in their old sequence.
    EXPECT_EQ(order(store, stack), (std::vector<RangeID>{c, a, b, pick.id}));
    EXPECT_EQ(undoName(), "Reorder");

    // A position given as text is no position: the select goes to the end.
    call("move_ranges", {{"ranges", {a.raw}}, {"stack", other.raw}});
    // Here b lands after a. If "0" were read as the number 0, b would go first and the final order
    // would be c, b, a.
    call("move_ranges", {{"ranges", {b.raw}}, {"stack", other.raw}, {"position", "0"}});
    call("move_ranges", {{"ranges", {c.raw}}, {"stack", other.raw}, {"position", 0}});
    EXPECT_EQ(order(store, other), (std::vector<RangeID>{c, a, b}));
    EXPECT_EQ(undoName(), "Move to Stack");

    // The answer counts the ids as given, so the same select named twice gives 2.
    EXPECT_EQ(call("claim_ranges", {{"ranges", {4, 4}}}), (nlohmann::json{{"ok", true}, {"ranges", 2}}));
    // With a, b and c moved away, the pick is the first range left in this stack. Claiming it
    // clears its moment.
    EXPECT_EQ(ranges(store, stack)[0].moment, std::nullopt);

    EXPECT_EQ(call("remove_ranges", {{"ranges", {a.raw, b.raw}}}), MCPTools::ok());
    EXPECT_EQ(order(store, other), (std::vector<RangeID>{c}));
    EXPECT_EQ(undoName(), "Remove 2 from Stack");
    // One entry of the wrong type refuses the whole list, including the valid id before it.
    EXPECT_EQ(refusal("remove_ranges", {{"ranges", {a.raw, "b"}}}),
              "ranges is required and must be a non-empty array of integers");
}

TEST_F(StacksToolsTest, StackItemsAnswerEachSelectWithItsShotAndClip) {
    const StackID stack = insertStack(store, project, "Selects", std::nullopt).id;
    const Range pick = insertRange(store, stack, shots[2].id, {5, 6.5}, std::nullopt, "vows", "steady, in focus");
    const Range own = insertRange(store, stack, shots[0].id, {0, 1}, std::nullopt, std::nullopt, std::nullopt);
    const nlohmann::json items = call("stack_items", {{"stack", stack.raw}})["items"];
    ASSERT_EQ(items.size(), 2u);
    // The clip is answered by file name, without its folder, and seconds is out less in: 6.5 - 5 =
    // 1.5.
    EXPECT_EQ(items[0], (nlohmann::json{{"range", pick.id.raw},
                                        {"shot", shots[2].id.raw},
                                        {"clip", "A001.mov"},
                                        {"in", 5.0},
                                        {"out", 6.5},
                                        {"seconds", 1.5},
                                        {"position", 0},
                                        {"moment", "vows"},
                                        {"why", "steady, in focus"}}));
    EXPECT_EQ(items[1]["range"], own.id.raw);
    // A select without a moment still carries the key, set to null. The key has to exist, because
    // reading a missing one from a const json object is undefined.
    EXPECT_EQ(items[1]["moment"], nullptr);
    EXPECT_EQ(items[1]["why"], nullptr);
    EXPECT_EQ(refusal("stack_items", {{"stack", 999}}), "There is no stack 999.");
}

TEST_F(StacksToolsTest, SetRangeSwapsOnlyForAWholeShotNumber) {
    const StackID stack = insertStack(store, project, "Selects", std::nullopt).id;
    const Range select = insertRange(store, stack, shots[0].id, {0, 2.5}, std::nullopt, std::nullopt, std::nullopt);

    // A fraction is refused, not rounded to a shot or ignored; ignoring it would turn the call
    // into a plain trim.
    EXPECT_EQ(refusal("set_range", {{"shot", 12.5}, {"range", select.id.raw}, {"in", 1}, {"out", 2}}),
              "shot is required and must be an integer");
    EXPECT_EQ(ranges(store, stack)[0].range, (TimeRange{0, 2.5}));
    // Without a shot the select keeps the one it has, and just its points change.
    call("set_range", {{"range", select.id.raw}, {"in", 1}, {"out", 2}});
    EXPECT_EQ(undoName(), "Trim");
    EXPECT_EQ(ranges(store, stack)[0].shotID, shots[0].id);
    EXPECT_EQ(ranges(store, stack)[0].range, (TimeRange{1, 2}));

    // Naming a shot replaces both shot and points in one step, called Swap instead of Trim.
    call("set_range", {{"shot", shots[2].id.raw}, {"range", select.id.raw}, {"in", 5}, {"out", 7}});
    EXPECT_EQ(undoName(), "Swap");
    EXPECT_EQ(ranges(store, stack)[0].shotID, shots[2].id);
    EXPECT_EQ(ranges(store, stack)[0].range, (TimeRange{5, 7}));
    // A swap needs both points too; out is not filled in from the shot or from the old range.
    EXPECT_EQ(refusal("set_range", {{"shot", shots[1].id.raw}, {"range", select.id.raw}, {"in", 3}}),
              "out is required and must be a number");
}

} // namespace
} // namespace tarnix::testing
