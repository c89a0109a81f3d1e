#pragma once

#include <cstdint>
#include <optional>

namespace tarnix {

// A frame rate editors know by name: a whole timebase, pulled down by
// 1000/1001 when ntsc (23.976 is 24 with NTSC).
struct StandardRate {
    std::int64_t timebase = 0;
    bool ntsc = false;

    bool operator==(const StandardRate&) const = default;
};

// The standard rate nearest fps when within 2 % of it, 23.976 winning a tie
// with 24 and every later rate needing to be strictly nearer; nothing for a
// rate near none, or one that is not above 0.
std::optional<StandardRate> nearestStandardRate(double fps);

} // namespace tarnix
