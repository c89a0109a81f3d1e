/*
 * Turns tool calls on stacks and their ranges into studio commands and encodes what comes back as
 * JSON. A handler first reads its arguments into typed ids and numbers, then makes its studio
 * call, so the commands work on values that are already parsed. Reads answer with lists, creations
 * answer with the stored row's id and values, and other changes answer with ok or with ok and a
 * count. The table in stacksTools maps the tool names to these handlers.
 */
#include "serve/tools/stacks_tools.h"

#include "core/stacks/export_timeline.h"
#include "core/stacks/range_arrangement.h"
#include "core/stacks/range_commands.h"
#include "core/stacks/set_range.h"
#include "core/stacks/stack_commands.h"
#include "core/studio/studio.h"
#include "store/stacks.h"

namespace tarnix::MCPTools {

namespace {

nlohmann::json stacksTool(const nlohmann::json& arguments, Studio& studio) {
    nlohmann::json listed = nlohmann::json::array();
    // The item count is the size of the stack's loaded ranges, so listing 20 stacks makes 20 range
    // reads besides the listing itself.
    for (const Stack& stack : stacks(studio, requiredID<ProjectID>(arguments, "project", studio)))
        listed.push_back({{"id", stack.id.raw},
                          {"name", stack.name},
                          {"position", stack.position},
                          {"items", ranges(*studio.store, stack.id).size()}});
    return {{"stacks", listed}};
}

// None becomes an explicit null, so the key stays in the answer and differs from an empty string.
nlohmann::json optionalText(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

nlohmann::json stackItemJSON(const StackItem& item) {
    // The points are the range's own start and end, and seconds is worked out from them: in 12.5
    // and out 15.0 give 2.5. It is not stored apart, so it cannot disagree with the points.
    const TimeRange& points = item.range.range;
    return {{"range", item.range.id.raw},
            {"shot", item.shot.id.raw},
            {"clip", item.clip.filename},
            {"in", points.start},
            {"out", points.end},
            {"seconds", points.end - points.start},
            {"position", item.range.position},
            {"moment", optionalText(item.range.moment)},
            {"why", optionalText(item.range.why)}};
}

nlohmann::json stackItemsTool(const nlohmann::json& arguments, Studio& studio) {
    nlohmann::json listed = nlohmann::json::array();
    // The list keeps the order in which items() gives the stack's contents; each entry also
    // carries its position.
    for (const StackItem& item : items(studio, requiredID<StackID>(arguments, "stack", studio)))
        listed.push_back(stackItemJSON(item));
    return {{"items", listed}};
}

nlohmann::json createStackTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID project = requiredID<ProjectID>(arguments, "project", studio);
    const std::string name = requiredString(arguments, "name");
    const Stack stack = createStack(studio, project, name);
    // The name comes from the stack that was created, not from the argument, so the answer shows
    // what createStack returned.
    return {{"id", stack.id.raw}, {"name", stack.name}};
}

nlohmann::json addRangeTool(const nlohmann::json& arguments, Studio& studio) {
    const StackID stack = requiredID<StackID>(arguments, "stack", studio);
    const ShotID shot = requiredID<ShotID>(arguments, "shot", studio);
    const double in = requiredNumber(arguments, "in");
    const double out = requiredNumber(arguments, "out");
    // No query: a select added by an assistant says nothing about a search.
    const Range added = addRange(studio, stack, shot, in, out, std::nullopt);
    // The points answered are those of the range addRange returned, not the numbers sent, so a
    // caller should go on with these. The position is likewise known only after the call.
    return {{"id", added.id.raw}, {"in", added.range.start}, {"out", added.range.end}, {"position", added.position}};
}

nlohmann::json setRangeTool(const nlohmann::json& arguments, Studio& studio) {
    // Read first: a shot given swaps the select's shot.
    const std::optional<ShotID> shot = optionalID<ShotID>(arguments, "shot", studio);
    const RangeID range = requiredID<RangeID>(arguments, "range", studio);
    const double in = requiredNumber(arguments, "in");
    const double out = requiredNumber(arguments, "out");
    // The two overloads differ only in whether a shot is passed. Both take in and out, so a call
    // meant just to swap the shot still has to send both points.
    if (shot)
        setRange(studio, range, *shot, in, out);
    else
        setRange(studio, range, in, out);
    return ok();
}

nlohmann::json reorderRangesTool(const nlohmann::json& arguments, Studio& studio) {
    const auto selects = requiredIDs<RangeID>(arguments, "ranges", studio);
    const StackID stack = requiredID<StackID>(arguments, "stack", studio);
    // The position is required here because it is the whole point of a reorder, while
    // moveRangesTool lets it be left out.
    const std::int64_t position = requiredInt(arguments, "position");
    reorderRanges(studio, selects, stack, position);
    return ok();
}

nlohmann::json moveRangesTool(const nlohmann::json& arguments, Studio& studio) {
    const auto selects = requiredIDs<RangeID>(arguments, "ranges", studio);
    const StackID target = requiredID<StackID>(arguments, "stack", studio);
    // Without a position, moveRanges is handed none and the place in the target stack is left to
    // it.
    moveRanges(studio, selects, target, optionalInt(arguments, "position"));
    return ok();
}

nlohmann::json setRangesTool(const nlohmann::json& arguments, Studio& studio) {
    const nlohmann::json& given = requiredObjects(arguments, "changes", "a non-empty array of {range, in, out}");
    std::vector<RangeChange> changes;
    // The fields are looked up in each entry, not in the outer arguments. The list is built in
    // full before the single setRanges call below, so no range is changed while later entries are
    // still being read.
    for (const nlohmann::json& change : given) {
        const RangeID range = requiredID<RangeID>(change, "range", studio);
        const double in = requiredNumber(change, "in");
        const double out = requiredNumber(change, "out");
        changes.push_back({range, in, out});
    }
    setRanges(studio, changes);
    // The count is of the changes passed on: the same range listed twice counts as two.
    return {{"ok", true}, {"ranges", changes.size()}};
}

nlohmann::json deleteStackTool(const nlohmann::json& arguments, Studio& studio) {
    deleteStack(studio, requiredID<StackID>(arguments, "stack", studio));
    return ok();
}

nlohmann::json removeRangesTool(const nlohmann::json& arguments, Studio& studio) {
    removeRanges(studio, requiredIDs<RangeID>(arguments, "ranges", studio));
    return ok();
}

nlohmann::json claimRangesTool(const nlohmann::json& arguments, Studio& studio) {
    // The ids are kept in a variable because they are needed twice, for the claim and for the
    // count. The count is of the ids read from the call and says nothing of how many were claimed
    // before.
    const auto selects = requiredIDs<RangeID>(arguments, "ranges", studio);
    claimRanges(studio, selects);
    return {{"ok", true}, {"ranges", selects.size()}};
}

} // namespace

Area stacksTools() {
    // The table has static storage, so an Area that refers to it without copying stays valid after
    // the return.
    static constexpr Tool tools[] = {
        {"stacks", stacksTool},
        {"stack_items", stackItemsTool},
        {"create_stack", createStackTool},
        {"add_range", addRangeTool},
        {"set_range", setRangeTool},
        {"reorder_ranges", reorderRangesTool},
        {"move_ranges", moveRangesTool},
        {"set_ranges", setRangesTool},
        {"delete_stack", deleteStackTool},
        {"remove_ranges", removeRangesTool},
        {"claim_ranges", claimRangesTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
