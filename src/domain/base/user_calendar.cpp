#include "domain/base/user_calendar.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace tarnix {

UserCalendar UserCalendar::current() {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    UserCalendar calendar{icu::Locale::getDefault().getName(), {}};
    id.toUTF8String(calendar.timeZone);
    return calendar;
}

std::int64_t UserCalendar::year(Date date) const { return fields(date).year; }

namespace {

// This thread's calendar for the user's locale and zone, made once: making
// one reads the zone's rules, which costs far more than any reading of it.
// Every use sets its time or clears it first, so nothing of the last use
// carries over.
icu::Calendar& calendarOf(const UserCalendar& user) {
    struct Made {
        UserCalendar user;
        std::unique_ptr<icu::Calendar> calendar;
    };
    thread_local Made made;
    if (!made.calendar || made.user != user) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> calendar(
            icu::Calendar::createInstance(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(user.timeZone)),
                                          icu::Locale(user.locale.c_str()), status));
        // ICU falls back to the root calendar for any locale id; only missing
        // ICU data can fail here.
        if (U_FAILURE(status) || !calendar) throw std::runtime_error("ICU has no calendar");
        made = {user, std::move(calendar)};
    }
    return *made.calendar;
}

// The calendar set to the date.
icu::Calendar& calendarAt(const UserCalendar& user, Date date) {
    icu::Calendar& calendar = calendarOf(user);
    // ICU refuses instants more than some five million years away; such a
    // date files under the farthest year it can name.
    double millis = std::isnan(date.secondsSince1970) ? 0 : date.secondsSince1970 * 1000.0;
    millis = std::clamp(millis, -1.8e17, 1.8e17);
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(millis, status);
    return calendar;
}

} // namespace

Date UserCalendar::startOfDay(Date date) const {
    icu::Calendar& calendar = calendarAt(*this, date);
    UErrorCode status = U_ZERO_ERROR;
    // Hour 0 may not exist on a day the clocks go forward at midnight; the
    // calendar then gives the first hour that does.
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    return Date{calendar.getTime(status) / 1000.0};
}

UserCalendar::Fields UserCalendar::fields(Date date) const {
    icu::Calendar& calendar = calendarAt(*this, date);
    UErrorCode status = U_ZERO_ERROR;
    return {calendar.get(UCAL_YEAR, status), calendar.get(UCAL_MONTH, status) + 1,
            calendar.get(UCAL_DAY_OF_MONTH, status), calendar.get(UCAL_HOUR_OF_DAY, status)};
}

std::optional<Date> UserCalendar::startOfDay(std::int64_t year, std::int64_t month, std::int64_t day) const {
    constexpr std::int64_t limit = 1000000;
    if (std::abs(year) > limit || std::abs(month) > limit || std::abs(day) > limit) return std::nullopt;
    icu::Calendar& calendar = calendarOf(*this);
    calendar.clear();
    // Lenient, so that a day past the month's end rolls on as a date does.
    calendar.set(static_cast<std::int32_t>(year), static_cast<std::int32_t>(month - 1), static_cast<std::int32_t>(day));
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return Date{millis / 1000.0};
}

} // namespace tarnix
