#pragma once

#include <cstdint>
#include <optional>

namespace tarnix {

// The editor's rational time: a count of ticks at a timescale, with flags
// saying whether it holds a number at all.
struct MediaTime {
    enum Flags : std::uint32_t {
        valid = 1,
        hasBeenRounded = 2,
        positiveInfinity = 4,
        negativeInfinity = 8,
        indefinite = 16,
    };

    std::int64_t value = 0;
    std::int32_t timescale = 0;
    std::uint32_t flags = 0;

    static MediaTime make(std::int64_t value, std::int32_t timescale) { return {value, timescale, valid}; }
    static MediaTime invalid() { return {}; }

    bool isValid() const { return (flags & valid) != 0 && timescale > 0; }
    // Valid and neither infinite nor indefinite.
    bool isNumeric() const { return isValid() && (flags & (positiveInfinity | negativeInfinity | indefinite)) == 0; }
    // The time in seconds, or nothing when it holds no number.
    std::optional<double> seconds() const {
        if (!isNumeric()) return std::nullopt;
        return static_cast<double>(value) / timescale;
    }

    bool operator==(const MediaTime&) const = default;
};

} // namespace tarnix
