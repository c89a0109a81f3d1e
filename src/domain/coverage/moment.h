#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "domain/coverage/moment_policy.h"

namespace tarnix {

// One thing a shoot's footage should hold, found by a saved search.
struct Moment {
    std::string key; // "<pack>/<local key>", or "own/<row id>" for a project's own row
    std::string name;
    std::string query;
    std::optional<std::string> chapter;
    MomentPolicy policy;
    std::optional<std::string> pack; // absent for a project's own moment

    bool isOwn() const { return !pack; }

    bool operator==(const Moment&) const = default;
};

// A part of the day as a pack defines it; each sign is a search text.
struct ChapterDefinition {
    std::string key;
    std::string name;
    std::vector<std::string> signs;

    bool operator==(const ChapterDefinition&) const = default;
};

// A part of a project's day as its footage shows it.
struct Chapter {
    std::string key;
    std::string name;
    std::optional<Date> start;
    std::optional<Date> end;
    std::int64_t shots = 0;

    bool operator==(const Chapter&) const = default;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::Moment> {
    std::size_t operator()(const tarnix::Moment& moment) const noexcept;
};
template <>
struct std::hash<tarnix::ChapterDefinition> {
    std::size_t operator()(const tarnix::ChapterDefinition& chapter) const noexcept;
};
template <>
struct std::hash<tarnix::Chapter> {
    std::size_t operator()(const tarnix::Chapter& chapter) const noexcept;
};
