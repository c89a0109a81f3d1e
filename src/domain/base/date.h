#pragma once

#include <cstddef>

#include "domain/base/hashing.h"

namespace tarnix {

// A moment in wall-clock time: seconds since 1970-01-01 00:00 UTC, the form
// the database keeps in its REAL columns.
struct Date {
    double secondsSince1970 = 0;

    static Date now();

    bool operator==(const Date&) const = default;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::Date> {
    std::size_t operator()(const tarnix::Date& date) const noexcept { return tarnix::hashDouble(date.secondsSince1970); }
};
