#pragma once

#include <cstddef>
#include <functional>

#include <nlohmann/json_fwd.hpp>

#include "domain/base/hashing.h"

namespace tarnix {

// A stretch of a clip in seconds from its start. Nothing is validated: start
// may exceed end and either may be negative.
struct TimeRange {
    double start = 0;
    double end = 0;

    double duration() const { return end - start; }

    // Seconds the two share; when they share none, the gap between them as
    // a negative number (0 for ranges that touch).
    double overlap(const TimeRange& other) const;
    // Whether each starts before the other ends: ranges that only touch do
    // not overlap, a range of no length strictly inside another does.
    bool overlaps(const TimeRange& other) const { return start < other.end && other.start < end; }
    // Whether the moment falls inside, the start included and the end not.
    bool contains(double seconds) const { return start <= seconds && seconds < end; }

    // This range moved inside bounds; never inverted unless bounds is.
    TimeRange clamped(const TimeRange& bounds) const;

    bool operator==(const TimeRange&) const = default;
};

void to_json(nlohmann::json& json, const TimeRange& range);
void from_json(const nlohmann::json& json, TimeRange& range);

} // namespace tarnix

template <>
struct std::hash<tarnix::TimeRange> {
    std::size_t operator()(const tarnix::TimeRange& range) const noexcept {
        std::size_t seed = tarnix::hashDouble(range.start);
        tarnix::hashCombine(seed, tarnix::hashDouble(range.end));
        return seed;
    }
};
