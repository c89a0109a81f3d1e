#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/footage/file_settling.h"
#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/projects/project_folder.h"

namespace tarnix {

class Studio;

// Folders on volumes that are not local are listed at most this often by
// the periodic pass.
inline constexpr double externalRescanInterval = 900;
inline constexpr std::chrono::seconds followPeriod{60};

// The command "set_project_folder" (detail "on" or "off"): records the
// folder for the project and turns following on or off. Turning it on runs
// one forced pass over every followed folder before returning. A folder
// callerPath refuses for reading is refused (a missing one is recorded, as
// a drive may be out), and so is a project that does not exist; store
// errors pass to the caller.
void setProjectFolder(Studio& studio, ProjectID project, const std::filesystem::path& folder, bool following);

// Starts the follow task unless it runs already: every minute one pass over
// the followed folders, then the daily backup check, on the main thread.
void startFolderFollowing(Studio& studio);

// One pass: the settled media files of every followed folder that its
// project does not hold yet go to add_media. Unless forced, folders on
// volumes that are not local are passed over when listed in the last 900
// seconds. Never fails.
void scanFollowedFolders(Studio& studio, bool force, Date now);

// The media files below the folder that have settled by now, in walk order.
std::vector<std::filesystem::path> settledFiles(const std::filesystem::path& folder,
                                                const std::set<std::string>& readable, Date now);

// The folder rows of the project, or of all projects. Store errors pass to
// the caller.
std::vector<ProjectFolder> projectFolders(Studio& studio, std::optional<ProjectID> project);

} // namespace tarnix
