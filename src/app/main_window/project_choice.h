#pragma once

#include <optional>
#include <vector>

#include "domain/projects/project.h"

namespace tarnix {

// Which project a window's first reading of the projects makes current,
// apart from where the ids come from, so that it is tried without a window.
class ProjectChoice {
public:
    // The one the studio stored as current, else the one this computer
    // remembers, else the one opened last (never opened counts as its
    // creation; of equal times the one listed first); none without
    // projects. An id no project has is passed over.
    static std::optional<Project> first(const std::vector<Project>& read, std::optional<ProjectID> stored,
                                        std::optional<ProjectID> remembered);
};

} // namespace tarnix
