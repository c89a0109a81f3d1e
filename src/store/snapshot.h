#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/projects/project.h"
#include "store/studio_store.h"
#include "store/value.h"

namespace tarnix {

// Project snapshots for undo.
struct ProjectSnapshot {
    using Row = std::map<std::string, Value>;
    struct TableRows {
        std::string table;
        std::vector<Row> rows;

        bool operator==(const TableRows&) const = default;
    };

    Row record; // the project row
    std::vector<TableRows> rows; // tables in name order, only those with rows

    // The record's id, or 0 when it holds none as an integer.
    ProjectID id() const;

    bool operator==(const ProjectSnapshot&) const = default;
};

// The project row and every row deleting it takes along, by the schema's
// cascading keys: its clips with their analysis, its stacks, labels and
// moments, and rows elsewhere that point at any of them. Nothing when the
// project is not there.
std::optional<ProjectSnapshot> snapshot(StudioStore& store, ProjectID project);
// Deletes the project and answers its snapshot, taken in the same
// transaction; nothing, and nothing deleted, when it is not there.
std::optional<ProjectSnapshot> removeProject(StudioStore& store, ProjectID project);
// Writes a snapshot back, all of it or, on any failure, nothing.
void restore(StudioStore& store, const ProjectSnapshot& snapshot);

} // namespace tarnix
