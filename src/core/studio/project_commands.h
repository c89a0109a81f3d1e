#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/base/id.h"
#include "domain/projects/project.h"
#include "domain/time/shoot_span.h"

namespace tarnix {

struct ProjectSnapshot;
class Studio;
class StudioStore;

// The commands that make, rename, delete and take projects in and out of
// search, and the reads of the project list. Refreshing the label attributes of a project's indexed shots
// comes with the indexer, which relabels them.

// Every project in creation order; not a command.
std::vector<Project> projects(Studio& studio);
// Per project the span its footage was recorded in, for the projects with
// dated footage; not a command.
std::unordered_map<ProjectID, ShootSpan> shootSpans(Studio& studio);

// The command "create_project", undone as "New Project"; redo brings the
// project back under its id, with whatever it held when it was undone.
Project createProject(Studio& studio, const std::string& name, const std::vector<std::string>& tags, bool inSearch);

// The command "rename_project", undone as "Rename Project". The name is
// stored as given; an unknown id changes nothing and leaves no undo step.
void renameProject(Studio& studio, ProjectID id, const std::string& name);

// The command "set_project_in_search" (detail "on" or "off"); not undoable.
void setProjectInSearch(Studio& studio, ProjectID id, bool inSearch);

// The command "delete_project": the project's rows go with it, nothing done
// before can be undone any more, and the windows hear that stacks and index
// changed.
void deleteProject(Studio& studio, ProjectID id);

// The project a command is about to write into. An id that names none is
// refused with "There is no project <id>." before anything is written,
// where the store would only fail on its foreign key.
Project existingProject(Studio& studio, ProjectID id);

// The undo and redo actions of a "New Project" step, for the commands that
// make projects: dropping deletes the project and answers every row that
// went with it, which restoring writes back. Restoring nothing does
// nothing.
std::optional<ProjectSnapshot> dropProject(StudioStore& store, ProjectID id);
void restoreProject(const std::optional<ProjectSnapshot>& snapshot, StudioStore& store);

} // namespace tarnix
