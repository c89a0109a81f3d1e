#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/projects/package_copy.h"
#include "domain/projects/package_record.h"

namespace tarnix {

class Studio;

// A copied project whose package has been published again since.
struct PackageUpdate {
    ProjectID project;
    std::int64_t newClips = 0; // what the package holds beyond the project's clips; never below 0
    std::string publisher; // of the new manifest
    std::string machine;

    bool operator==(const PackageUpdate&) const = default;
};

// The command "publish_project": writes the project as a package into the
// folder, built under a hidden name and put in place by renames, and records
// it. Refuses a project that is gone (PackageError::empty), a name that is
// not one folder name, a folder callerPath refuses for writing (made when
// missing), and, unless replacingOthers, a package another account or
// computer published there (PackageError::publishedByOther).
// Answers the package folder.
std::filesystem::path publishProject(Studio& studio, ProjectID project, const std::filesystem::path& folder,
                                     bool includingFaces, bool replacingOthers);

// The command "copy_package": copies the package's project into `into`
// (only the clips it lacks, with what hangs on them) or into a new project
// out of search, with its proxies, and records where it came from. Refuses a
// package without a project (PackageError::empty) and one indexed by another
// image model than the studio's, or than the running embedder's when the
// studio has none yet (PackageError::otherModel).
PackageCopy copyPackage(Studio& studio, const std::filesystem::path& package, std::optional<ProjectID> into,
                        bool includingFaces);

// Copies in what is new in the package the project was copied from; 0
// without running anything when it was not copied from one.
std::int64_t updateProject(Studio& studio, ProjectID project);

// The copied projects whose package was published later than the copy, in
// the order of the package records. Packages that are gone or do not read
// are passed over; store errors pass to the caller.
std::vector<PackageUpdate> packageUpdates(Studio& studio);

// The packages this studio's projects were published to or copied from;
// not a command.
std::vector<PackageRecord> packages(Studio& studio);

} // namespace tarnix
