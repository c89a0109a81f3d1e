#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "domain/base/hashing.h"

namespace tarnix {

// A moment in wall-clock time: seconds since 1970-01-01 00:00 UTC, the form
// the database keeps in its REAL columns.
struct Date {
    double secondsSince1970 = 0;

    static Date now();

    bool operator==(const Date&) const = default;
};

// The ISO 8601 date-times Tarnix reads.
enum class ISODateForm {
    // yyyy-MM-ddTHH:mm:ss and a zone, "Z" or ±HH:mm: the internet form
    // camera sidecars and Tarnix's own files write.
    internet,
    // The internet form, or with fractions of a second and a zone as ±HHmm
    // too: what media containers write ("2024-05-01T14:03:07.000000Z",
    // "2019-07-13T14:22:11-0700").
    media,
};

// The moment a date-time names; nothing when the text is not of the form or
// names no moment (a thirteenth month, a 30 February, hour 24), never a
// moment rolled over into the next field.
std::optional<Date> parseISODate(std::string_view text, ISODateForm form = ISODateForm::internet);

// The internet form in UTC to the whole second, as 2026-07-24T14:12:00Z;
// fractions of a second are cut.
std::string isoDateText(Date date);

} // namespace tarnix

template <>
struct std::hash<tarnix::Date> {
    std::size_t operator()(const tarnix::Date& date) const noexcept {
        return tarnix::hashDouble(date.secondsSince1970);
    }
};
