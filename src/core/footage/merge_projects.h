#pragma once

#include <vector>

#include "domain/base/id.h"

namespace tarnix {

class Studio;

// The command "merge_projects" (detail "<n> projects", n the entries
// passed), undone as "Merge Projects": the clips and stacks of each listed
// project move into `into`, and a project left without clips is deleted
// with its moments, labels and folders, which only the undo step keeps.
// `into` keeps its name, tags and search setting. Listing nothing but
// `into` changes nothing and registers nothing; sources that do not exist
// are skipped, and an `into` that does not exist is refused.
void mergeProjects(Studio& studio, const std::vector<ProjectID>& projects, ProjectID into);

} // namespace tarnix
