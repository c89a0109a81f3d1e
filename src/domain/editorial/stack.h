#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "domain/base/id.h"
#include "domain/time/time_range.h"

namespace tarnix {

// A named, ordered collection of selects in a project.
struct Stack {
    StackID id;
    ProjectID projectID;
    std::string name;
    std::int64_t position = 0; // lower first among the project's stacks
    std::optional<double> targetSeconds; // the running length aimed at
    std::optional<std::string> chapter; // absent for stacks made by hand

    bool operator==(const Stack& other) const;
};

// One select: an in and an out point on a shot, placed in a stack.
struct Range {
    RangeID id;
    StackID stackID;
    ShotID shotID;
    TimeRange range;
    std::int64_t position = 0; // lower first in its stack
    std::optional<std::string> moment; // absent for selects made by hand
    std::optional<std::string> why;

    bool operator==(const Range& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::Stack> {
    std::size_t operator()(const tarnix::Stack& stack) const noexcept;
};

template <>
struct std::hash<tarnix::Range> {
    std::size_t operator()(const tarnix::Range& range) const noexcept;
};
