#pragma once

#include <cstddef>
#include <functional>

#include "domain/base/date.h"
#include "domain/base/hashing.h"

namespace tarnix {

// The time a shoot or a project covers.
struct ShootSpan {
    Date start;
    Date end;

    // The span of two recording times given in either order.
    static ShootSpan between(Date a, Date b) {
        return b.secondsSince1970 < a.secondsSince1970 ? ShootSpan{b, a} : ShootSpan{a, b};
    }

    bool operator==(const ShootSpan&) const = default;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::ShootSpan> {
    std::size_t operator()(const tarnix::ShootSpan& span) const noexcept {
        std::size_t seed = std::hash<tarnix::Date>{}(span.start);
        tarnix::hashCombine(seed, std::hash<tarnix::Date>{}(span.end));
        return seed;
    }
};
