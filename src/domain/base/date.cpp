/*
 * Converts between ISO 8601 text and seconds since 1970. Parsing works from left to right on a
 * string_view that digits and literal shorten as they match, so the order of the calls is the
 * grammar itself. Field ranges are checked once the whole text has been read.
 */
#include "domain/base/date.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tarnix {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number written by count digits at the start of the text, which it
// consumes; nothing unless they are all digits.
std::optional<int> digits(std::string_view& text, std::size_t count) {
    if (text.size() < count) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    // Consumed only after every digit has matched, so a failed call leaves the text as it was.
    text.remove_prefix(count);
    return value;
}

bool literal(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// "Z", ±HH:mm, or in the media form ±HHmm too: the zone's offset from UTC
// in seconds.
std::optional<int> zoneOffset(std::string_view text, ISODateForm form) {
    if (text == "Z") return 0;
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return std::nullopt;
    const int sign = text.front() == '-' ? -1 : 1;
    text.remove_prefix(1);
    const auto hours = digits(text, 2);
    // literal consumes the colon if there is one, so the minutes are read the same way in both
    // forms; only the internet form insists on it.
    const bool colon = literal(text, ':');
    if (!colon && form == ISODateForm::internet) return std::nullopt;
    const auto minutes = digits(text, 2);
    if (!hours || !minutes || !text.empty() || *hours > 23 || *minutes > 59) return std::nullopt;
    return sign * (*hours * 3600 + *minutes * 60);
}

} // namespace

Date Date::now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return Date{std::chrono::duration<double>(since).count()};
}

std::optional<Date> parseISODate(std::string_view text, ISODateForm form) {
    const auto year = digits(text, 4);
    if (!year || !literal(text, '-')) return std::nullopt;
    const auto month = digits(text, 2);
    if (!month || !literal(text, '-')) return std::nullopt;
    const auto day = digits(text, 2);
    if (!day || !literal(text, 'T')) return std::nullopt;
    const auto hour = digits(text, 2);
    if (!hour || !literal(text, ':')) return std::nullopt;
    const auto minute = digits(text, 2);
    if (!minute || !literal(text, ':')) return std::nullopt;
    const auto second = digits(text, 2);
    if (!second) return std::nullopt;

    double fraction = 0;
    if (form == ISODateForm::media && literal(text, '.')) {
        double unit = 0.1;
        std::size_t count = 0;
        for (; count < text.size() && isDigit(text[count]); ++count, unit /= 10) fraction += (text[count] - '0') * unit;
        // A point with no digit after it is refused rather than read as a zero fraction.
        if (count == 0) return std::nullopt;
        text.remove_prefix(count);
    }
    const auto offset = zoneOffset(text, form);
    if (!offset) return std::nullopt;

    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // ok() knows the length of each month and leap years, so 29 February 2023 is refused. A leap
    // second written as 60 is refused too.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    const auto days = std::chrono::sys_days(date).time_since_epoch().count();
    // The offset is subtracted to reach UTC: 14:22:11-0700 has an offset of -25200, which makes it
    // 21:22:11 UTC.
    const auto seconds = static_cast<double>(days) * 86400 + *hour * 3600 + *minute * 60 + *second - *offset;
    return Date{seconds + fraction};
}

std::string isoDateText(Date date) {
    const auto seconds = static_cast<std::int64_t>(std::floor(date.secondsSince1970));
    // Integer division rounds toward zero, so moments before 1970 are shifted to round down
    // instead. Second -1 gives day -1 and, below, 86399 seconds into it: 1969-12-31T23:59:59Z.
    // Plain division would give day 0 and a negative time of day.
    const std::chrono::sys_days days{std::chrono::days(seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400)};
    const std::int64_t inDay = seconds - days.time_since_epoch().count() * std::int64_t(86400);
    const std::chrono::year_month_day day{days};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()), static_cast<int>(inDay / 3600),
                  static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
    return text;
}

} // namespace tarnix
