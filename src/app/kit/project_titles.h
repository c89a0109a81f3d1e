#pragma once

#include <QString>
#include <optional>
#include <unordered_map>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/projects/project.h"
#include "domain/search/search_focus.h"

namespace tarnix {

// Each project's name, and where several projects share a name exactly,
// the name with its date: "Day 1 (Mar 3, 2024)". The date is the project's
// in `dates` (the start of its shoot), else its creation. The first title
// of an id given twice wins.
std::unordered_map<ProjectID, QString> projectDetailText(const std::vector<Project>& projects,
                                                         const std::unordered_map<ProjectID, Date>& dates);

// The project's id; nothing without a project.
std::optional<ProjectID> idOf(const std::optional<Project>& project);

// The short title of what a search covers: the current project's name,
// "3 projects" picked, or "Everything".
QString scopeTitle(SearchFocus focus, const std::optional<Project>& current, int picked);

} // namespace tarnix
