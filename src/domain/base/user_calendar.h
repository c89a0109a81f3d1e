#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/base/date.h"

namespace tarnix {

// The user's calendar: which calendar system counts the years and in which
// time zone a year begins.
struct UserCalendar {
    std::string locale; // an ICU locale id, e.g. "en_GB" or "th_TH@calendar=buddhist"
    std::string timeZone; // an IANA zone id, e.g. "Europe/Paris"; an unknown id counts as UTC

    // The calendar of this computer's locale and time zone.
    static UserCalendar current();

    // The year of the date in this calendar and zone, as the calendar
    // numbers it.
    std::int64_t year(Date date) const;
    // The year, month (from 1), day of the month and hour (0 to 23) of the
    // date in this calendar and zone.
    struct Fields {
        std::int64_t year = 0;
        std::int64_t month = 0;
        std::int64_t day = 0;
        std::int64_t hour = 0;
    };
    Fields fields(Date date) const;
    // Midnight, in this calendar's zone, of the day that holds the date.
    Date startOfDay(Date date) const;
    // The first moment of that year, month (from 1) and day in this calendar
    // and zone; nothing when the calendar has no such day.
    std::optional<Date> startOfDay(std::int64_t year, std::int64_t month, std::int64_t day) const;

    bool operator==(const UserCalendar&) const = default;
};

} // namespace tarnix
