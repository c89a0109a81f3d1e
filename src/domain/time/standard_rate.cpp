/*
 * Snaps a measured frame rate to the nearest entry of a fixed table, or to nothing when none is
 * close.
 */
#include "domain/time/standard_rate.h"

#include <array>
#include <cmath>

namespace tarnix {

std::optional<StandardRate> nearestStandardRate(double fps) {
    struct Standard {
        double rate;
        StandardRate standard;
    };
    static constexpr std::array<Standard, 10> standards{{
        {23.976, {24, true}},
        {24, {24, false}},
        {25, {25, false}},
        {29.97, {30, true}},
        {30, {30, false}},
        {50, {50, false}},
        {59.94, {60, true}},
        {60, {60, false}},
        {119.88, {120, true}},
        {120, {120, false}},
    }};
    // Negated so that a NaN is turned away too.
    if (!(fps > 0)) return std::nullopt;
    const Standard* kept = &standards[0];
    for (const Standard& standard : standards)
        if (std::abs(standard.rate - fps) < std::abs(kept->rate - fps)) kept = &standard;
    // The tolerance grows with the rate: 24.4 is within 0.48 of 24, but 27 is 2 away from 25,
    // which allows 0.5.
    if (std::abs(kept->rate - fps) < kept->rate * 0.02) return kept->standard;
    return std::nullopt;
}

} // namespace tarnix
