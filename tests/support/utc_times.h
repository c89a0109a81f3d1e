#pragma once

#include <ctime>

#include "domain/base/date.h"
#include "domain/base/user_calendar.h"

namespace tarnix::testing {

// The calendar and round times of the tests that read dates, in seconds
// since 1970: the day a test shoots on and the spans around it.
inline const UserCalendar utc{"en_US", "UTC"};
inline constexpr double may1 = 1714521600; // 2024-05-01 00:00 UTC
inline constexpr double may3 = 1714694400; // 2024-05-03 00:00 UTC
inline constexpr double nov14 = 1'700'000'000; // 2023-11-14 22:13:20 UTC
inline constexpr double minute = 60;
inline constexpr double hour = 3600;
inline constexpr double day = 86400;

// A wall-clock time in this computer's own zone, as cameras and recorders
// write their dates without one.
inline Date localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    return Date{static_cast<double>(std::mktime(&fields))};
}

} // namespace tarnix::testing
