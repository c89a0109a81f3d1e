/*
 * Declares the calls that list, create, change, delete and summarise projects. A project that is
 * not found comes back empty from the lookup, and the calls that change one by id then do nothing.
 */
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/base/id.h"
#include "domain/projects/project.h"
#include "store/studio_store.h"

namespace tarnix {

std::vector<Project> projects(StudioStore& store);
std::optional<Project> project(StudioStore& store, ProjectID id);
Project createProject(StudioStore& store, const std::string& name, const std::vector<std::string>& tags, bool inSearch);
void renameProject(StudioStore& store, ProjectID id, const std::string& name);
void setProjectInSearch(StudioStore& store, ProjectID id, bool inSearch);
void deleteProject(StudioStore& store, ProjectID id);
std::unordered_map<ProjectID, ProjectSummary> projectSummaries(StudioStore& store);

} // namespace tarnix
