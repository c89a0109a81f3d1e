#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/project.h"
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

std::optional<ProjectSnapshot> snapshot(StudioStore& store, ProjectID project);
void restore(StudioStore& store, const ProjectSnapshot& snapshot);

} // namespace tarnix
