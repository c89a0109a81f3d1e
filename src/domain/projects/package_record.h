#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "domain/base/date.h"
#include "domain/base/id.h"

namespace tarnix {

// A row of the project_package table: a project of this studio tied to a
// project package on disk.
struct PackageRecord {
    // Whether this studio published the package or copied the project from it.
    enum class Role { published, copied };

    ProjectID project;
    std::string path;
    Role role = Role::published;
    std::string publisher;
    std::string machine;
    Date publishedAt;
    std::int64_t clips = 0;

    bool operator==(const PackageRecord& other) const;
};

inline constexpr std::array<PackageRecord::Role, 2> allPackageRoles{PackageRecord::Role::published,
                                                                    PackageRecord::Role::copied};

std::string_view toText(PackageRecord::Role role);
std::optional<PackageRecord::Role> packageRoleFromText(std::string_view text);

} // namespace tarnix

template <>
struct std::hash<tarnix::PackageRecord> {
    std::size_t operator()(const tarnix::PackageRecord& record) const noexcept;
};
