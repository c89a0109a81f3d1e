/*
 * Tries the two ids in turn, then scans for the latest time. The project returned is a copy, so it
 * does not depend on the list afterwards.
 */
#include "app/main_window/project_choice.h"

#include <algorithm>

namespace tarnix {

namespace {

double openedTime(const Project& project) { return project.openedAt.value_or(project.createdAt).secondsSince1970; }

} // namespace

std::optional<Project> ProjectChoice::first(const std::vector<Project>& read, std::optional<ProjectID> stored,
                                            std::optional<ProjectID> remembered) {
    // A missing id and an id not in the list both give null, which lets the next choice have its
    // turn.
    const auto withID = [&](std::optional<ProjectID> id) -> const Project* {
        if (!id) return nullptr;
        const auto found = std::find_if(read.begin(), read.end(), [&](const Project& p) { return p.id == *id; });
        return found == read.end() ? nullptr : &*found;
    };
    if (const Project* found = withID(stored)) return *found;
    if (const Project* found = withID(remembered)) return *found;
    // Only a strictly later time replaces the candidate, so of equal times
    // the one listed first wins.
    const Project* latest = nullptr;
    // Times 10, 20, 20 pick the second project: 20 beats 10, but the last 20 does not beat it.
    for (const Project& candidate : read)
        if (latest == nullptr || openedTime(candidate) > openedTime(*latest)) latest = &candidate;
    return latest != nullptr ? std::optional<Project>(*latest) : std::nullopt;
}

} // namespace tarnix
