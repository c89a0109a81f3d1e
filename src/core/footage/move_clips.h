#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "domain/base/id.h"
#include "domain/projects/project.h"

namespace tarnix {

class Studio;

// A clip keeps its id when it moves, so its shots, faces, transcript, tags,
// notes and rejections go with it; selects stay in their stacks, which stay
// in their projects.

// The command "move_clips" (detail "<n> clips", n the clips asked for),
// undone as "Move Clips". Clips already in the target, unknown ids and
// clips whose path the target already holds stay; answers how many moved.
// Moving nothing registers no undo step. A target that names no project is
// refused before anything moves.
std::int64_t moveClips(Studio& studio, const std::vector<ClipID>& clips, ProjectID project);

// The command "move_clips" (detail "<n> clips, new project"), undone as
// "Make a New Project": a project made on the spot, which becomes current,
// receives the clips; it is made even when none of them can move.
Project moveClipsToNewProject(Studio& studio, const std::vector<ClipID>& clips, const std::string& name);

// Relabels every indexed shot of each project, each as its own timed step
// "refresh_attributes"; a project that is gone is skipped and a failure is
// dropped, so it never fails.
void refreshMovedProjects(Studio& studio, const std::unordered_set<ProjectID>& projects);

} // namespace tarnix
