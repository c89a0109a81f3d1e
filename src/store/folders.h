/*
 * Lets callers list and change a studio's project folders and package records, with the
 * StudioStore passed in as the only state.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/projects/package_record.h"
#include "domain/projects/project.h"
#include "domain/projects/project_folder.h"
#include "store/studio_store.h"
#include "store/value.h"

namespace tarnix {

// Project folders and package records.
std::vector<ProjectFolder> projectFolders(StudioStore& store, std::optional<ProjectID> project);
void noteFolder(StudioStore& store, ProjectID project, const std::string& path, const std::optional<Bytes>& bookmark);
// The path has to match the text given to noteFolder exactly.
void setFollowing(StudioStore& store, ProjectID project, const std::string& path, bool following);
void markScanned(StudioStore& store, ProjectID project, const std::string& path, Date at);
std::vector<PackageRecord> packages(StudioStore& store);
// Replaces the whole record, so fields that stay the same must be filled in too.
void setPackage(StudioStore& store, const PackageRecord& record);

} // namespace tarnix
