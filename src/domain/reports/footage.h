#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tarnix {

// Studio-wide footage totals for the usage and diagnostics reports.
struct Footage {
    std::int64_t clips = 0;
    std::int64_t videoClips = 0;
    std::int64_t audioClips = 0;
    std::int64_t photoClips = 0;
    double seconds = 0; // whole seconds
    double videoSeconds = 0;
    double audioSeconds = 0;
    std::int64_t bytes = 0;
    std::int64_t bytesClips = 0; // clips whose size is known
    std::int64_t projects = 0;
    std::int64_t stacks = 0;
    std::int64_t selects = 0;

    bool operator==(const Footage&) const = default;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::Footage> {
    std::size_t operator()(const tarnix::Footage& footage) const noexcept;
};
