#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"

namespace tarnix {

struct Project {
    ProjectID id;
    std::string name;
    std::vector<std::string> tags; // in the order stored
    bool inSearch = true;
    Date createdAt;
    std::optional<Date> openedAt; // absent when never opened

    bool operator==(const Project& other) const;
};

// The counts of one project that the library and the scope list show.
struct ProjectSummary {
    std::int64_t clips = 0;
    std::int64_t indexed = 0;
    std::int64_t failed = 0;
    std::int64_t pending = 0;
    std::int64_t shots = 0;
    double seconds = 0;
    std::int64_t audioDone = 0;

    bool operator==(const ProjectSummary&) const = default;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::Project> {
    std::size_t operator()(const tarnix::Project& project) const noexcept;
};

template <>
struct std::hash<tarnix::ProjectSummary> {
    std::size_t operator()(const tarnix::ProjectSummary& summary) const noexcept;
};
