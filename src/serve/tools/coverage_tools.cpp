#include "serve/tools/coverage_tools.h"

#include <algorithm>
#include <set>

#include "core/coverage/briefs.h"
#include "core/coverage/moment_rows.h"
#include "core/coverage/project_moments.h"
#include "core/coverage/several_moments.h"
#include "serve/tool_encoders.h"
#include "store/settings.h"

namespace tarnix::MCPTools {

namespace {

ProjectID project(const nlohmann::json& arguments) { return ProjectID(requiredInt(arguments, "project")); }

// A limit below 2 makes one select.
std::optional<std::int64_t> limit(const nlohmann::json& arguments) {
    const std::optional<std::int64_t> given = optionalInt(arguments, "limit");
    if (!given) return std::nullopt;
    return std::max<std::int64_t>(1, *given);
}

// The empty text takes the row out of every part of the day.
void overlayChapter(const nlohmann::json& arguments, Moment& moment) {
    if (const std::optional<std::string> chapter = optionalString(arguments, "chapter"))
        moment.chapter = chapter->empty() ? std::nullopt : chapter;
}

// Only the exact words "best" and "all" count.
void overlayPick(const nlohmann::json& arguments, std::string_view key, MomentPolicy::Pick& pick) {
    if (const std::optional<std::string> word = optionalString(arguments, key))
        if (const std::optional<MomentPolicy::Pick> given = momentPickFromText(*word)) pick = *given;
}

nlohmann::json momentsJSON(const std::vector<Moment>& moments) {
    nlohmann::json list = nlohmann::json::array();
    for (const Moment& moment : moments) list.push_back(momentJSON(moment));
    return {{"moments", list}};
}

nlohmann::json chaptersTool(const nlohmann::json& arguments, Studio& studio) {
    nlohmann::json chapters = nlohmann::json::array();
    for (const Chapter& chapter : projectChapters(studio, project(arguments))) chapters.push_back(chapterJSON(chapter));
    return {{"chapters", chapters}};
}

nlohmann::json addMomentTool(const nlohmann::json& arguments, Studio& studio) {
    MomentPolicy policy;
    policy.limit = limit(arguments).value_or(policy.limit);
    const ProjectID id = project(arguments);
    const std::string name = requiredString(arguments, "name");
    return momentJSON(
        addMoment(studio, id, name, optionalString(arguments, "query"), optionalString(arguments, "chapter"), policy));
}

nlohmann::json setMomentTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID id = project(arguments);
    const std::string key = requiredString(arguments, "moment");
    const std::vector<Moment> listed = coverageMoments(studio, id);
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const Moment& row) { return row.key == key; });
    if (found == listed.end()) throw JSONRPC::Failure(JSONRPC::invalidParams, "no moment " + key + " in this project");
    Moment moment = *found;
    if (std::optional<std::string> name = optionalString(arguments, "name")) moment.name = std::move(*name);
    if (std::optional<std::string> query = optionalString(arguments, "query")) moment.query = std::move(*query);
    overlayChapter(arguments, moment);
    moment.policy.limit = limit(arguments).value_or(moment.policy.limit);
    setMoment(studio, id, moment);
    return momentJSON(moment);
}

nlohmann::json removeMomentTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID id = project(arguments);
    removeMoment(studio, id, requiredString(arguments, "moment"));
    return ok();
}

nlohmann::json setMomentsTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID id = project(arguments);
    const std::vector<std::string> given = requiredStrings(arguments, "moments");
    const std::set<std::string> keys(given.begin(), given.end());
    std::vector<Moment> selected;
    for (const Moment& moment : coverageMoments(studio, id))
        if (keys.contains(moment.key)) selected.push_back(moment);
    if (selected.size() != keys.size())
        throw JSONRPC::Failure(JSONRPC::invalidParams, "not every moment is in this project");
    for (Moment& moment : selected) {
        moment.policy.limit = limit(arguments).value_or(moment.policy.limit);
        overlayChapter(arguments, moment);
        overlayPick(arguments, "takes", moment.policy.takes);
        overlayPick(arguments, "angles", moment.policy.angles);
    }
    setMoments(studio, id, selected);
    return momentsJSON(selected);
}

nlohmann::json removeMomentsTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID id = project(arguments);
    removeMoments(studio, id, requiredStrings(arguments, "moments"));
    return ok();
}

nlohmann::json prepNoticeTool(const nlohmann::json&, Studio& studio) {
    return {{"enabled", prepNotice(*studio.store)}};
}

nlohmann::json stacksOnIndexTool(const nlohmann::json&, Studio& studio) {
    const std::optional<bool> enabled = stacksOnIndex(*studio.store);
    return {{"enabled", enabled ? nlohmann::json(*enabled) : nlohmann::json(nullptr)}};
}

nlohmann::json addBriefTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID id = project(arguments);
    return momentsJSON(addBrief(studio, id, requiredString(arguments, "text")));
}

} // namespace

Area coverageTools() {
    static constexpr Tool tools[] = {
        {"chapters", chaptersTool},      {"add_moment", addMomentTool},
        {"set_moment", setMomentTool},   {"remove_moment", removeMomentTool},
        {"set_moments", setMomentsTool}, {"remove_moments", removeMomentsTool},
        {"prep_notice", prepNoticeTool}, {"stacks_on_index", stacksOnIndexTool},
        {"add_brief", addBriefTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
