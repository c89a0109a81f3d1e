/*
 * Answers the tools for a project's coverage: its chapters and moments, the shot list, stacks,
 * alternates, the prep summary and two settings. Most handlers read the project id, call the core
 * and encode the result with the shared encoders. Moments that exist are changed by reading them,
 * laying the given arguments over copies and writing the copies back, so an argument left out
 * keeps its present value. No state is held here; the settings are read from the studio's store.
 */
#include "serve/tools/coverage_tools.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/coverage/briefs.h"
#include "core/coverage/coverage_sheet.h"
#include "core/coverage/moment_rows.h"
#include "core/coverage/project_moments.h"
#include "core/coverage/several_moments.h"
#include "core/coverage/shot_list_commands.h"
#include "core/selects/alternates.h"
#include "core/stacks/make_stacks.h"
#include "core/stacks/preparation.h"
#include "core/studio/studio.h"
#include "domain/base/text.h"
#include "serve/tool_encoders.h"
#include "store/settings.h"

namespace tarnix::MCPTools {

namespace {

// Handlers call their local id, because a local named project would hide this function in its own
// initializer.
ProjectID project(const nlohmann::json& arguments, Studio& studio) {
    return requiredID<ProjectID>(arguments, "project", studio);
}

// A limit below 2 makes one select.
std::optional<std::int64_t> limit(const nlohmann::json& arguments) {
    // Nothing given stays nullopt, so that callers can fall back with value_or to a default or to
    // the row's present limit.
    const std::optional<std::int64_t> given = optionalInt(arguments, "limit");
    if (!given) return std::nullopt;
    // Out of range values are pulled in, not refused: 0 and -5 both become 1, and anything above
    // mostListed becomes mostListed.
    return std::clamp<std::int64_t>(*given, 1, mostListed);
}

// The empty text takes the row out of every part of the day.
void overlayChapter(const nlohmann::json& arguments, Moment& moment) {
    // There are three cases: no "chapter" leaves the moment as it is, the empty text clears it,
    // and other text replaces it.
    if (const std::optional<std::string> chapter = optionalString(arguments, "chapter"))
        moment.chapter = chapter->empty() ? std::nullopt : chapter;
}

// Only the exact words "best" and "all" count.
void overlayPick(const nlohmann::json& arguments, std::string_view key, MomentPolicy::Pick& pick) {
    // A word that momentPickFromText does not know leaves the pick unchanged and raises no error,
    // so a misspelt value shows only in the moments sent back.
    if (const std::optional<std::string> word = optionalString(arguments, key))
        if (const std::optional<MomentPolicy::Pick> given = momentPickFromText(*word)) pick = *given;
}

// The common answer of set_moments and add_brief.
nlohmann::json momentsJSON(const std::vector<Moment>& moments) {
    nlohmann::json list = nlohmann::json::array();
    for (const Moment& moment : moments) list.push_back(momentJSON(moment));
    return {{"moments", list}};
}

nlohmann::json coverageTool(const nlohmann::json& arguments, Studio& studio) {
    // Chapters and rows come from one sheet, so they describe the same state of the project.
    // make_stacks passes the same default options.
    const Coverage sheet = coverage(studio, project(arguments, studio), CoverageOptions{});
    nlohmann::json chapters = nlohmann::json::array();
    for (const Chapter& chapter : sheet.chapters) chapters.push_back(chapterJSON(chapter));
    nlohmann::json rows = nlohmann::json::array();
    for (const MomentCoverage& row : sheet.rows) rows.push_back(coverageJSON(row));
    return {{"chapters", chapters}, {"rows", rows}};
}

nlohmann::json chaptersTool(const nlohmann::json& arguments, Studio& studio) {
    nlohmann::json listed = nlohmann::json::array();
    for (const Chapter& chapter : chapters(studio, project(arguments, studio))) listed.push_back(chapterJSON(chapter));
    return {{"chapters", listed}};
}

// The policy starts from its defaults and only the limit can be given here; "takes" and "angles"
// are set through set_moments. "query" and "chapter" go on as optionals, which lets addMoment tell
// a missing one from an empty one.
nlohmann::json addMomentTool(const nlohmann::json& arguments, Studio& studio) {
    MomentPolicy policy;
    policy.limit = limit(arguments).value_or(policy.limit);
    const ProjectID id = project(arguments, studio);
    const std::string name = requiredString(arguments, "name");
    return momentJSON(
        addMoment(studio, id, name, optionalString(arguments, "query"), optionalString(arguments, "chapter"), policy));
}

// Changes one moment, found by its exact key. Only the name, query, chapter and limit are read
// from the arguments.
nlohmann::json setMomentTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID id = project(arguments, studio);
    const std::string key = requiredString(arguments, "moment");
    // The list must stay alive while found is in use, as the iterator points into it.
    const std::vector<Moment> listed = moments(studio, id);
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const Moment& row) { return row.key == key; });
    if (found == listed.end())
        throw JSONRPC::Failure(JSONRPC::invalidParams, "no moment " + excerpt(key) + " in this project");
    // Works on a full copy because setMoment is given the whole moment: the fields not named in
    // the arguments travel back with their present values.
    Moment moment = *found;
    if (std::optional<std::string> name = optionalString(arguments, "name")) moment.name = std::move(*name);
    if (std::optional<std::string> query = optionalString(arguments, "query")) moment.query = std::move(*query);
    overlayChapter(arguments, moment);
    moment.policy.limit = limit(arguments).value_or(moment.policy.limit);
    setMoment(studio, id, moment);
    // The answer is the copy that was handed to setMoment, not a fresh read.
    return momentJSON(moment);
}

nlohmann::json removeMomentTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID id = project(arguments, studio);
    removeMoment(studio, id, requiredString(arguments, "moment"));
    return ok();
}

nlohmann::json shotListTool(const nlohmann::json& arguments, Studio& studio) {
    return {{"text", shotList(studio, project(arguments, studio))}};
}

// The answer reports the plan that setShotList returns. "added" lists names while "changed" lists
// keys, so the two lists can't be compared with each other.
nlohmann::json setShotListTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID id = project(arguments, studio);
    const ShotList::Plan plan = setShotList(studio, id, requiredString(arguments, "text"));
    nlohmann::json added = nlohmann::json::array();
    for (const BriefLine& line : plan.adds) added.push_back(line.name);
    nlohmann::json changed = nlohmann::json::array();
    for (const ShotList::Plan::Edit& edit : plan.edits) changed.push_back(edit.key);
    return {{"added", added}, {"changed", changed}, {"removed", plan.removes}, {"reordered", plan.reordered}};
}

nlohmann::json setMomentsTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID id = project(arguments, studio);
    const std::vector<std::string> given = requiredStrings(arguments, "moments");
    // The set drops repeated keys, which the count below relies on: "a", "a", "b" is two keys and
    // matches two moments, where the raw list would count three.
    const std::set<std::string> keys(given.begin(), given.end());
    // Filled in the order of the project's moments, not the order of the request, and the answer
    // keeps that order.
    std::vector<Moment> selected;
    for (const Moment& moment : moments(studio, id))
        if (keys.contains(moment.key)) selected.push_back(moment);
    // Fewer moments than keys means some key matched nothing. With "a" known and "x" not, 1
    // differs from 2 and the call ends before any moment is changed.
    if (selected.size() != keys.size())
        throw JSONRPC::Failure(JSONRPC::invalidParams, "not every moment is in this project");
    // Every selected moment gets the same arguments. A limit left out keeps each moment's own, so
    // the moments may still differ afterwards.
    for (Moment& moment : selected) {
        moment.policy.limit = limit(arguments).value_or(moment.policy.limit);
        overlayChapter(arguments, moment);
        overlayPick(arguments, "takes", moment.policy.takes);
        overlayPick(arguments, "angles", moment.policy.angles);
    }
    // Hands over all the moments in one call instead of one setMoment for each.
    setMoments(studio, id, selected);
    return momentsJSON(selected);
}

// The keys go on as given; unlike set_moments, this handler does not compare them with the
// project's moments first.
nlohmann::json removeMomentsTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID id = project(arguments, studio);
    removeMoments(studio, id, requiredStrings(arguments, "moments"));
    return ok();
}

// "moments" given as an array keeps its strings, and may end up empty;
// anything else asks for every row.
nlohmann::json makeStacksTool(const nlohmann::json& arguments, Studio& studio) {
    // No value and an empty list differ: nullopt asks for every row, while [1, 2] gives a list
    // with no keys, because neither element is a string.
    std::optional<std::vector<std::string>> keys;
    if (const auto moments = arguments.find("moments"); moments != arguments.end() && moments->is_array()) {
        // Counts all elements, strings or not, before any is copied. Inside this block moments is
        // the iterator and hides the function of that name.
        if (moments->size() > mostWords) throw tooMany("Give", mostWords, "moments");
        keys.emplace();
        for (const nlohmann::json& element : *moments)
            if (element.is_string()) keys->push_back(element.get<std::string>());
    }
    const MakeStacksReport report = makeStacks(studio, project(arguments, studio), keys, CoverageOptions{});
    nlohmann::json stacks = nlohmann::json::array();
    for (const Stack& stack : report.stacks)
        stacks.push_back({{"id", stack.id.raw},
                          {"name", stack.name},
                          {"chapter", stack.chapter ? nlohmann::json(*stack.chapter) : nlohmann::json(nullptr)}});
    // The summary line is built from the same report as the counts beside it, so the text and the
    // numbers agree.
    return {{"stacks", stacks},
            {"added", report.added},
            {"kept", report.kept},
            {"summary", MakeStacksReport::summary(report.stacks, report.added, report.kept)}};
}

// A "range" asks for a select's alternates; without one the shot is asked
// for.
nlohmann::json alternatesTool(const nlohmann::json& arguments, Studio& studio) {
    // When both are given the range wins. The conditional evaluates one branch only, so "shot" is
    // neither read nor required once a range is there.
    const std::optional<RangeID> select = optionalID<RangeID>(arguments, "range", studio);
    const std::vector<Alternate> found = select ? rangeAlternates(studio, *select)
                                                : alternates(studio, requiredID<ShotID>(arguments, "shot", studio),
                                                             std::nullopt, {}, RankingOptions::production());
    nlohmann::json list = nlohmann::json::array();
    for (const Alternate& alternate : found) list.push_back(alternateJSON(alternate));
    return {{"alternates", list}};
}

nlohmann::json prepSummaryTool(const nlohmann::json& arguments, Studio& studio) {
    return prepSummaryJSON(prepSummary(studio, project(arguments, studio)));
}

// Reads the setting straight from the store, while its setter goes through the studio.
nlohmann::json prepNoticeTool(const nlohmann::json&, Studio& studio) {
    return {{"enabled", prepNotice(*studio.store)}};
}

nlohmann::json setPrepNoticeTool(const nlohmann::json& arguments, Studio& studio) {
    setPrepNotice(studio, requiredBool(arguments, "enabled"));
    return ok();
}

// Has three answers: true, false, and null when the store holds no choice. set_stacks_on_index
// takes a plain bool, so it can't bring the null back.
nlohmann::json stacksOnIndexTool(const nlohmann::json&, Studio& studio) {
    const std::optional<bool> enabled = stacksOnIndex(*studio.store);
    return {{"enabled", enabled ? nlohmann::json(*enabled) : nlohmann::json(nullptr)}};
}

nlohmann::json setStacksOnIndexTool(const nlohmann::json& arguments, Studio& studio) {
    setStacksOnIndex(studio, requiredBool(arguments, "enabled"));
    return ok();
}

// Answers with the moments that addBrief returns, in the form set_moments uses, so their keys can
// be passed to the other moment tools.
nlohmann::json addBriefTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID id = project(arguments, studio);
    return momentsJSON(addBrief(studio, id, requiredString(arguments, "text")));
}

} // namespace

// Static storage keeps the rows alive for an Area that refers to them. The text in a row is the
// name a tool is called by, so changing it changes what callers must send.
Area coverageTools() {
    static constexpr Tool tools[] = {
        {"coverage", coverageTool},
        {"chapters", chaptersTool},
        {"add_moment", addMomentTool},
        {"set_moment", setMomentTool},
        {"remove_moment", removeMomentTool},
        {"shot_list", shotListTool},
        {"set_shot_list", setShotListTool},
        {"set_moments", setMomentsTool},
        {"remove_moments", removeMomentsTool},
        {"make_stacks", makeStacksTool},
        {"alternates", alternatesTool},
        {"prep_summary", prepSummaryTool},
        {"prep_notice", prepNoticeTool},
        {"set_prep_notice", setPrepNoticeTool},
        {"stacks_on_index", stacksOnIndexTool},
        {"set_stacks_on_index", setStacksOnIndexTool},
        {"add_brief", addBriefTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
