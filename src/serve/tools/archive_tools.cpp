/*
 * Answers the tools that deal with drives, archive footage, followed folders and project packages.
 * A handler reads its arguments through the shared readers, makes one call into the core and
 * shapes the result as JSON; nothing is kept here between calls. The shoots that propose_projects
 * returns carry "name" and "paths", which is the form add_projects reads, so a proposal can be
 * handed back with its other members ignored. archiveTools pairs each handler with the name it is
 * called by.
 */
#include "serve/tools/archive_tools.h"

#include <algorithm>

#include "core/footage/archive_proposals.h"
#include "core/footage/drive_listing.h"
#include "core/footage/followed_folders.h"
#include "core/packages/package_commands.h"
#include "domain/base/date.h"
#include "domain/base/error.h"

namespace tarnix::MCPTools {

namespace {

// Projects are listed by bare id. "readyToUnplug" is worked out by the drive itself when asked, so
// it belongs to the moment of the call.
nlohmann::json driveEntryJSON(const Drive& drive) {
    nlohmann::json projects = nlohmann::json::array();
    for (ProjectID project : drive.projects) projects.push_back(project.raw);
    return {{"id", drive.id.raw},           {"name", drive.name},
            {"connected", drive.connected}, {"lastSeen", isoDateText(drive.lastSeen)},
            {"local", drive.isLocal},       {"projects", projects},
            {"clips", drive.clips},         {"bytes", drive.bytes},
            {"unready", drive.unready},     {"readyToUnplug", drive.readyToUnplug()}};
}

nlohmann::json drivesTool(const nlohmann::json&, Studio& studio) {
    nlohmann::json listed = nlohmann::json::array();
    for (const Drive& drive : drives(studio, true)) listed.push_back(driveEntryJSON(drive));
    return {{"drives", listed}};
}

// A default json value is null, so a missing date keeps its key in the answer.
nlohmann::json dateOrNull(const std::optional<Date>& date) {
    return date ? nlohmann::json(isoDateText(*date)) : nlohmann::json();
}

// "alreadyIn" holds a bare id when the shoot has one and null otherwise. The size and both dates
// are computed by the shoot's methods.
nlohmann::json archiveShootJSON(const ArchiveShoot& shoot) {
    nlohmann::json paths = nlohmann::json::array();
    for (const auto& file : shoot.files) paths.push_back(file.string());
    return {{"name", shoot.name},
            {"paths", paths},
            {"bytes", shoot.bytes()},
            {"start", dateOrNull(shoot.firstRecorded())},
            {"end", dateOrNull(shoot.lastRecorded())},
            {"alreadyIn", shoot.alreadyIn ? nlohmann::json(shoot.alreadyIn->raw) : nlohmann::json()}};
}

nlohmann::json proposeProjectsTool(const nlohmann::json& arguments, Studio& studio) {
    const ArchiveProposal proposal = proposeProjects(studio, requiredString(arguments, "path"));
    nlohmann::json shoots = nlohmann::json::array();
    for (const ArchiveShoot& shoot : proposal.shoots) shoots.push_back(archiveShootJSON(shoot));
    // Starts as an object so that a proposal which skipped nothing gives {} and not null. Each
    // extension becomes a key with its count as the value.
    nlohmann::json skipped = nlohmann::json::object();
    for (const auto& [extension, count] : proposal.skipped) skipped[extension] = count;
    return {
        {"shoots", shoots},
        {"skipped", skipped},
        {"studioBytesNeeded", proposal.studioBytesNeeded},
        {"studioBytesFree", proposal.studioBytesFree ? nlohmann::json(*proposal.studioBytesFree) : nlohmann::json()}};
}

// What one call may ask: a whole archive drive fits, and the studio thread
// is held for about a second at most.
constexpr std::size_t maxShoots = 10'000;
// Counts the files of all shoots in a call together, not those of one shoot.
constexpr std::size_t maxPaths = 100'000;

// Reads and checks the whole request before addProjects runs, so an unreadable shoot late in the
// list throws while no project has been added yet.
nlohmann::json addProjectsTool(const nlohmann::json& arguments, Studio& studio) {
    // Arguments that are not an object give end(), which the next check turns into the same error
    // as a missing "shoots".
    const auto shootsArgument = arguments.is_object() ? arguments.find("shoots") : arguments.end();
    // The order of these conditions matters: the iterator may be dereferenced only once it is
    // known not to be end(), and the elements are looked at only once the value is known to be an
    // array. An empty array is refused too.
    const bool readable = shootsArgument != arguments.end() && shootsArgument->is_array() && !shootsArgument->empty() &&
                          std::all_of(shootsArgument->begin(), shootsArgument->end(),
                                      [](const nlohmann::json& shoot) { return shoot.is_object(); });
    if (!readable) throw invalidArgument("shoots", "a non-empty array of {name, paths}");
    // The limit itself is allowed: 10,000 shoots pass, 10,001 throw.
    if (shootsArgument->size() > maxShoots) throw tooMany("Add", maxShoots, "shoots");
    std::vector<std::pair<std::string, std::vector<std::filesystem::path>>> shoots;
    std::size_t paths = 0;
    for (const nlohmann::json& shoot : *shootsArgument) {
        std::string name = requiredString(shoot, "name");
        std::vector<std::filesystem::path> files;
        for (std::string& path : requiredStrings(shoot, "paths", "Add", maxPaths)) files.emplace_back(std::move(path));
        // The total runs across shoots, since a limit on each list alone would let many long lists
        // through. Two shoots of 60,000 paths come to 120,000 and throw at the second.
        paths += files.size();
        if (paths > maxPaths) throw tooMany("Add", maxPaths, "files");
        shoots.emplace_back(std::move(name), std::move(files));
    }
    nlohmann::json projects = nlohmann::json::array();
    for (const Project& project : addProjects(studio, shoots))
        projects.push_back({{"id", project.id.raw}, {"name", project.name}});
    return {{"projects", projects}};
}

// All three arguments are read before the call, so a failed read leaves the project's folder as it
// was.
nlohmann::json setProjectFolderTool(const nlohmann::json& arguments, Studio& studio) {
    const bool following = requiredBool(arguments, "following");
    const ProjectID project = requiredID<ProjectID>(arguments, "project", studio);
    const std::string path = requiredString(arguments, "path");
    setProjectFolder(studio, project, path, following);
    return ok();
}

// "includingFaces" and "replacingOthers" count as false when left out, so a caller has to ask for
// either one. The answer is the path of the package that publishProject returns.
nlohmann::json publishProjectTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID project = requiredID<ProjectID>(arguments, "project", studio);
    const std::string folder = requiredString(arguments, "folder");
    const std::filesystem::path package =
        publishProject(studio, project, folder, optionalBool(arguments, "includingFaces").value_or(false),
                       optionalBool(arguments, "replacingOthers").value_or(false));
    return {{"path", package.string()}};
}

nlohmann::json packageUpdateJSON(const PackageUpdate& update) {
    return {{"project", update.project.raw},
            {"newClips", update.newClips},
            {"publisher", update.publisher},
            {"machine", update.machine}};
}

// Covers the studio rather than one project, which is why each entry carries the project id that
// update_project needs.
nlohmann::json packageUpdatesTool(const nlohmann::json&, Studio& studio) {
    nlohmann::json updates = nlohmann::json::array();
    for (const PackageUpdate& update : packageUpdates(studio)) updates.push_back(packageUpdateJSON(update));
    return {{"updates", updates}};
}

nlohmann::json updateProjectTool(const nlohmann::json& arguments, Studio& studio) {
    return {{"added", updateProject(studio, requiredID<ProjectID>(arguments, "project", studio))}};
}

} // namespace

// The table has static storage, so an Area that refers to it stays valid after the return. The
// handlers are local to this namespace block, and a new one can be called only once it has a row
// here.
Area archiveTools() {
    static constexpr Tool tools[] = {
        {"drives", drivesTool},
        {"propose_projects", proposeProjectsTool},
        {"add_projects", addProjectsTool},
        {"set_project_folder", setProjectFolderTool},
        {"publish_project", publishProjectTool},
        {"package_updates", packageUpdatesTool},
        {"update_project", updateProjectTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
