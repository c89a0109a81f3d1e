/*
 * Serves the tool calls that list and arrange projects, choose where searches look, sum up the
 * studio and back it up. Most handlers answer by returning JSON once their command is done. The
 * backup differs: it starts a copy and answers later through a callback. Dates leave as UTC text
 * made by isoText, and a value that doesn't exist, such as the current project when none is set,
 * is sent as null.
 */
#include "serve/tools/projects_tools.h"

#include <cmath>
#include <ctime>
#include <future>
#include <unordered_map>

#include "core/footage/merge_projects.h"
#include "core/footage/move_clips.h"
#include "core/footage/search_scope.h"
#include "core/studio/backups.h"
#include "core/studio/project_commands.h"
#include "core/studio/studio.h"
#include "serve/mcp_tools.h"
#include "store/focus.h"
#include "store/projects.h"
#include "store/studio_store.h"

namespace tarnix::MCPTools {

namespace {

// Internet date and time in UTC to the second: 2026-07-24T14:12:00Z.
std::string isoText(Date date) {
    // Rounds down instead of cutting off the fraction, which matters before 1970: -0.5 becomes -1,
    // giving 1969-12-31T23:59:59Z, where a plain cast would give 0 and the following second.
    const std::time_t seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970));
    std::tm parts{};
    // Fills the local struct, whereas gmtime would use a buffer shared by the whole process.
    gmtime_r(&seconds, &parts);
    // A date with a four-digit year takes 20 characters plus the closing zero, so 32 leaves room
    // to spare.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

nlohmann::json projectsTool(const nlohmann::json&, Studio& studio) {
    StudioStore& store = *studio.store;
    // Spans and the current project are fetched once ahead of the loop, so each project costs only
    // a map lookup.
    const std::unordered_map<ProjectID, ShootSpan> spans = shootSpans(store);
    const std::optional<ProjectID> current = currentProject(store);
    nlohmann::json list = nlohmann::json::array();
    for (const Project& project : projects(store)) {
        const auto span = spans.find(project.id);
        // A project without a span in the map gets null for both dates, never just one. The
        // iterator is read only when this is true.
        const bool dated = span != spans.end();
        list.push_back({{"id", project.id.raw},
                        {"name", project.name},
                        {"inSearch", project.inSearch},
                        {"current", current == project.id},
                        {"shotFrom", dated ? nlohmann::json(isoText(span->second.start)) : nlohmann::json(nullptr)},
                        {"shotTo", dated ? nlohmann::json(isoText(span->second.end)) : nlohmann::json(nullptr)}});
    }
    return {{"projects", list}};
}

nlohmann::json createProjectTool(const nlohmann::json& arguments, Studio& studio) {
    // A new project is neither picked nor current: the assistant chooses.
    const Project project = createProject(studio, requiredString(arguments, "name"), {}, false);
    return {{"id", project.id.raw}, {"name", project.name}};
}

nlohmann::json scopeTool(const nlohmann::json&, Studio& studio) {
    const SearchFocus stored = searchFocus(*studio.store);
    const std::optional<ProjectID> current = currentProject(*studio.store);
    // Focus and current project are reported side by side because they are stored separately: a
    // current project can be set while the focus is on something else.
    return {{"focus", toText(stored)}, {"current", current ? nlohmann::json(current->raw) : nlohmann::json(nullptr)}};
}

nlohmann::json setScopeTool(const nlohmann::json& arguments, Studio& studio) {
    const std::optional<SearchFocus> chosen = searchFocusFromText(requiredString(arguments, "focus"));
    // An unknown word is refused here, so setScope only ever receives a real focus from this tool.
    if (!chosen) throw invalidArgument("focus", "project, picked or everything");
    setScope(studio, *chosen);
    return ok();
}

nlohmann::json setCurrentProjectTool(const nlohmann::json& arguments, Studio& studio) {
    setCurrentProject(studio, requiredID<ProjectID>(arguments, "project", studio));
    return ok();
}

nlohmann::json studioSummaryTool(const nlohmann::json&, Studio& studio) {
    const StudioSummary summary = studioSummary(studio);
    nlohmann::json backups = nlohmann::json::array();
    // Backups go out as dates only, in the order the summary lists them.
    for (Date backup : summary.backups) backups.push_back(isoText(backup));
    return {{"name", summary.name},
            {"location", summary.location},
            {"databaseBytes", summary.databaseBytes},
            {"previewBytes", summary.previewBytes},
            {"footageBytes", summary.footageBytes},
            {"drives", summary.drives},
            {"projects", summary.projects},
            {"clips", summary.clips},
            {"shots", summary.shots},
            {"wordsTranscribed", summary.wordsTranscribed},
            {"notes", summary.notes},
            {"stacks", summary.stacks},
            {"people", summary.people},
            {"faces", summary.faces},
            {"facesOn", summary.facesOn},
            {"backups", backups}};
}

// Answers once the copy is written, without holding the studio meanwhile.
void backUpStudioTool(const nlohmann::json& arguments, Studio& studio, Answer answer) {
    // A missing folder throws from here at once, before any copying. Failures of the copy itself
    // arrive later, through the future given to the callback. The answer is moved into the
    // callback, because this function returns before the copy is done.
    backUpStudio(studio, requiredString(arguments, "folder"), Date::now(),
                 [answer = std::move(answer)](Studio&, std::future<std::filesystem::path> copied) {
                     // Turns a future of a path into the future of JSON that the answer expects.
                     std::promise<nlohmann::json> outcome;
                     try {
                         // get() rethrows whatever made the copy fail. The catch below hands that
                         // same exception on, so the caller gets an error instead of waiting for
                         // an answer that never comes.
                         outcome.set_value({{"path", copied.get().string()}});
                     } catch (...) {
                         outcome.set_exception(std::current_exception());
                     }
                     // The promise is settled on either path above, so the future is ready when it
                     // is handed over and reading it doesn't block.
                     answer(outcome.get_future());
                 });
}

nlohmann::json moveClipsTool(const nlohmann::json& arguments, Studio& studio) {
    const std::vector<ClipID> clips = requiredIDs<ClipID>(arguments, "clips", studio);
    const ProjectID project = requiredID<ProjectID>(arguments, "project", studio);
    // The number comes from moveClips, not from the length of the list sent, so the two can
    // differ.
    return {{"moved", moveClips(studio, clips, project)}};
}

nlohmann::json mergeProjectsTool(const nlohmann::json& arguments, Studio& studio) {
    const std::vector<ProjectID> projects = requiredIDs<ProjectID>(arguments, "projects", studio);
    // The target is read as an argument of the call, so a bad "into" throws before any project is
    // merged.
    mergeProjects(studio, projects, requiredID<ProjectID>(arguments, "into", studio));
    return ok();
}

nlohmann::json setProjectInSearchTool(const nlohmann::json& arguments, Studio& studio) {
    // Must be given: there is no default that would leave the project as it is.
    const bool inSearch = requiredBool(arguments, "inSearch");
    setProjectInSearch(studio, requiredID<ProjectID>(arguments, "project", studio), inSearch);
    return ok();
}

} // namespace

// An entry has either a handler that returns its answer or, in the third place, one that answers
// later. back_up_studio is of the second kind, hence the nullptr where the others have their
// function.
Area projectsTools() {
    static constexpr Tool tools[] = {
        {"projects", projectsTool},
        {"create_project", createProjectTool},
        {"scope", scopeTool},
        {"set_scope", setScopeTool},
        {"set_current_project", setCurrentProjectTool},
        {"studio_summary", studioSummaryTool},
        {"back_up_studio", nullptr, backUpStudioTool},
        {"move_clips", moveClipsTool},
        {"merge_projects", mergeProjectsTool},
        {"set_project_in_search", setProjectInSearchTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
