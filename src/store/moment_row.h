#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "domain/base/id.h"
#include "domain/coverage/moment_policy.h"

namespace tarnix {

// One row of a project's moment table: an adjustment of a pack's moment
// (packKey set) or a moment of the project's own (packKey absent).
struct MomentRow {
    std::int64_t id = 0;
    ProjectID project;
    std::optional<std::string> packKey;
    std::string name;
    std::string query;
    std::optional<std::string> chapter;
    MomentPolicy policy;
    bool hidden = false;
    std::int64_t position = 0;

    bool operator==(const MomentRow& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::MomentRow> {
    std::size_t operator()(const tarnix::MomentRow& row) const noexcept;
};
