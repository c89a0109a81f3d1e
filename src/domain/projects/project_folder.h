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

// One folder a project takes footage from, as the project_folder table keeps it.
struct ProjectFolder {
    ProjectID project;
    std::string path;
    std::optional<std::vector<std::uint8_t>> bookmark;
    bool following = false;
    std::optional<Date> scannedAt; // absent when never scanned

    bool operator==(const ProjectFolder& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::ProjectFolder> {
    std::size_t operator()(const tarnix::ProjectFolder& folder) const noexcept;
};
