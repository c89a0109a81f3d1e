#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "domain/base/id.h"
#include "store/studio_store.h"

namespace tarnix {

// An import whose folders were still being written to, kept while they are
// looked at so that a quit does not end the look: the paths it was given,
// the project its files go to (none lets the walk choose) and the name of a
// project it would create. Its row goes with its project.
struct ArrivingImport {
    std::int64_t id = 0;
    std::vector<std::string> urls;
    std::optional<ProjectID> project;
    std::optional<std::string> name;

    bool operator==(const ArrivingImport&) const = default;
};

// Keeps an import with the files its first walk found; answers its id.
std::int64_t keepArrivingImport(StudioStore& store, const std::vector<std::string>& urls,
                                std::optional<ProjectID> project, const std::optional<std::string>& name,
                                const std::vector<std::string>& walked);
// A later walk of it found `walked` and took its files to `project`.
void noteArrivalWalk(StudioStore& store, std::int64_t id, std::optional<ProjectID> project,
                     const std::vector<std::string>& walked);
// Every file the import's walks found.
std::unordered_set<std::string> arrivalWalked(StudioStore& store, std::int64_t id);
// The imports kept, oldest first.
std::vector<ArrivingImport> arrivingImports(StudioStore& store);
void forgetArrivingImport(StudioStore& store, std::int64_t id);

} // namespace tarnix
