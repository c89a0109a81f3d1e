#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/vector_model.h"
#include "domain/projects/package_copy.h"
#include "domain/projects/project.h"
#include "store/studio_store.h"
#include "store/unsafe_package_error.h"

namespace tarnix {

// Project package databases.
struct TableColumn {
    std::string name;
    bool key = false; // the first column of the primary key

    bool operator==(const TableColumn&) const = default;
};

struct PackageProject {
    Project project;
    std::optional<VectorModel> frameModel;

    bool operator==(const PackageProject&) const = default;
};

std::vector<TableColumn> tableColumns(StudioStore& store, const std::string& schema, const std::string& table);
std::map<std::string, std::string> foreignKeys(StudioStore& store, const std::string& table);

// Run on a package database's store: fills it with one project of the
// studio file; clip paths under the folder become "./" paths.
std::int64_t fill(StudioStore& store, const std::filesystem::path& studio, ProjectID project, const std::string& folder,
                  bool withPeople);
std::optional<PackageProject> packageProject(StudioStore& store);
// The same of a private copy of a package database, once it passes the
// checks copyPackage makes: opening migrates the copy. A copy that fails
// them, or fails while it is opened or read, throws UnsafePackageError, so
// that a damaged package is never taken for a damaged studio.
std::optional<PackageProject> packageProject(const std::filesystem::path& copy);

// Run on the studio's store: copies the project of a package database
// whose package lies in the folder. The file comes from elsewhere and is
// only read: one that fails its checks, or fails while it is read, throws
// UnsafePackageError and leaves the studio as it was; what an older package
// lacks takes the studio's defaults.
PackageCopy copyPackage(StudioStore& store, const std::filesystem::path& package, ProjectID project, bool asNewProject,
                        std::string folder, bool withPeople);

} // namespace tarnix
