/*
 * Declares the studio's search focus and current project, the times at which projects were opened
 * and shot, and the moves of clips and stacks between projects.
 */
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/search/search_focus.h"
#include "domain/time/shoot_span.h"
#include "store/studio_store.h"

namespace tarnix {

// Search focus, current project and moving footage.
struct ClipMove {
    // The origin is kept per clip because one call may gather clips from several projects;
    // together the pairs hold what is needed to put each clip back.
    ClipID clip;
    ProjectID from;

    bool operator==(const ClipMove&) const = default;
};

SearchFocus searchFocus(StudioStore& store);
void setSearchFocus(StudioStore& store, SearchFocus focus);
std::optional<ProjectID> currentProject(StudioStore& store);
void setCurrentProject(StudioStore& store, std::optional<ProjectID> project);
void markOpened(StudioStore& store, ProjectID project, Date at);
std::unordered_map<ProjectID, ShootSpan> shootSpans(StudioStore& store);
std::vector<ClipMove> moveClips(StudioStore& store, const std::vector<ClipID>& clips, ProjectID to);
void moveStacks(StudioStore& store, const std::vector<StackID>& stacks, ProjectID to);
std::vector<StackID> stackIDs(StudioStore& store, ProjectID project);

} // namespace tarnix
