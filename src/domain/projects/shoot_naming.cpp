/*
 * Names a shoot from its folders or, failing that, from its recording dates. A folder is
 * normalized and tested against a set of known names and then a list of expressions, both held in
 * one shared object. Date names come from the earliest and latest date, with days and years taken
 * in the user's calendar and month names written in English. ICU failures while preparing the
 * expressions, the calendar or the formatter are thrown as runtime errors.
 */
#include "domain/projects/shoot_naming.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <unordered_set>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "domain/base/text.h"

namespace tarnix::ShootNaming {

namespace {

// Built once; the set settles the common card and camera folders before any
// expression runs.
struct GenericNames {
    // Entries have to be lowercase and without outer spaces, because isGeneric looks up a name
    // already brought into that form.
    std::unordered_set<std::string> names{"dcim",      "private",    "m4root",      "clip",      "clips",
                                          "avchd",     "bdmv",       "stream",      "xdroot",    "contents",
                                          "sub",       "thmbnl",     "general",     "video",     "videos",
                                          "footage",   "media",      "movies",      "pictures",  "photos",
                                          "audio",     "sound",      "raw",         "untitled",  "untitled folder",
                                          "no name",   "new folder", "eos_digital", "sd",        "sd card",
                                          "sdcard",    "card",       "cards",       "camera",    "cam",
                                          "cfexpress", "import",     "imports",     "offload",   "export",
                                          "exports",   "desktop",    "downloads",   "documents", "volumes",
                                          "users",     "a cam",      "b cam",       "c cam",     "a-cam",
                                          "b-cam",     "c-cam",      "acam",        "bcam"};
    std::vector<std::unique_ptr<icu::RegexPattern>> patterns;

    GenericNames() {
        // Each expression is anchored at both ends, so a generic beginning is not enough: "card 2"
        // matches the third, "card 2 wedding" matches none. The last one checks digits only, not
        // whether they form a real date.
        static constexpr std::array<const char*, 6> expressions{
            R"(^\d{3}[a-z_]{0,8}$)",
            R"(^[a-z]\d{3}([a-z]\d{3})?(_.*)?$)",
            R"(^(card|cam|camera|disk|drive|sd|cf|reel|roll|mag)[ _-]?[a-z0-9]{0,3}$)",
            R"(^[a-z][ _-]?(cam|camera)$)",
            R"(^(day|d)[ _-]?\d{1,2}$)",
            R"(^\d{4}([-_]?\d{2}([-_]?\d{2})?)?$)",
        };
        for (const char* expression : expressions) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError error;
            patterns.emplace_back(
                icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(expression), 0, error, status));
            // The expressions are fixed; only missing ICU data can fail here.
            if (U_FAILURE(status)) throw std::runtime_error("ICU cannot compile a folder-name expression");
        }
    }

    bool matchesPattern(const std::string& name) const {
        // The matcher keeps a reference to its input instead of a copy, so this string has to
        // outlive every matcher made in the loop.
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
        for (const auto& pattern : patterns) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
            // The status is tested before the matcher is used, since a failed creation leaves no
            // matcher to call. An expression that fails to run counts as not matching.
            if (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) return true;
        }
        return false;
    }
};

// The static is built on the first call, and C++ makes concurrent first calls wait for it. If
// construction throws, the next call tries again. Later calls share the compiled patterns, and
// each match creates its own matcher.
const GenericNames& genericPatterns() {
    static const GenericNames generic;
    return generic;
}

// createInstance takes ownership of the time zone, so it is not freed here. ICU answers an unknown
// zone id with a GMT zone, so such an id does not end in the exception below.
std::unique_ptr<icu::Calendar> icuCalendar(const UserCalendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> made(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)),
                                      icu::Locale(calendar.locale.c_str()), status));
    if (U_FAILURE(status) || !made) throw std::runtime_error("ICU has no calendar");
    return made;
}

std::string monthAndDay(Date date, const UserCalendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    // The fixed locale keeps month names English whatever the user's locale, while the calendar
    // adopted below supplies the time zone that decides the day.
    icu::SimpleDateFormat formatter(icu::UnicodeString("MMM d", -1, US_INV), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU has no date formatter");
    // The formatter deletes the calendar it adopts, hence the release.
    formatter.adoptCalendar(icuCalendar(calendar).release());
    icu::UnicodeString text;
    // ICU counts time in milliseconds since 1970, the Date in seconds.
    formatter.format(date.secondsSince1970 * 1000.0, text);
    std::string written;
    text.toUTF8String(written);
    return written;
}

} // namespace

// A blank name counts as generic, so it can never become the name of a shoot.
bool isGeneric(std::string_view folder) {
    const std::string name = lowercased(trimmedSpacesAndTabs(folder));
    if (name.empty()) return true;
    const GenericNames& generic = genericPatterns();
    return generic.names.contains(name) || generic.matchesPattern(name);
}

std::string name(const std::vector<std::string>& folders, const std::vector<Date>& dates, Date now,
                 const UserCalendar& calendar) {
    const std::size_t candidates = std::min<std::size_t>(folders.size(), 4);
    for (std::size_t i = 0; i < candidates; ++i)
        if (!isGeneric(folders[i])) return folders[i];
    if (std::optional<std::string> named = dateName(dates, now, calendar)) return *named;
    return "Untitled";
}

// The tests below run from the widest difference to the narrowest. Years come first, because Mar 3
// 2023 and Mar 3 2024 share month and day and would otherwise pass for a single day.
std::optional<std::string> dateName(const std::vector<Date>& dates, Date now, const UserCalendar& calendar) {
    if (dates.empty()) return std::nullopt;
    const auto [earliest, latest] = std::minmax_element(
        dates.begin(), dates.end(), [](Date a, Date b) { return a.secondsSince1970 < b.secondsSince1970; });
    const UserCalendar::Fields first = calendar.fields(*earliest);
    const UserCalendar::Fields last = calendar.fields(*latest);
    // Used only when both ends share a year: Mar 3 to Mar 5 2023, named in 2025, becomes "Mar 3–5
    // 2023". A span across years writes both years itself, even if one is the current year.
    const std::string suffix =
        last.year == calendar.year(now) ? "" : format(" %lld", static_cast<long long>(last.year));
    const std::string start = monthAndDay(*earliest, calendar);
    if (first.year != last.year)
        return format("%s %lld\u2013%s %lld", start.c_str(), static_cast<long long>(first.year),
                      monthAndDay(*latest, calendar).c_str(), static_cast<long long>(last.year));
    if (first.month == last.month && first.day == last.day) return start + suffix;
    if (first.month == last.month)
        return format("%s\u2013%lld%s", start.c_str(), static_cast<long long>(last.day), suffix.c_str());
    return format("%s\u2013%s%s", start.c_str(), monthAndDay(*latest, calendar).c_str(), suffix.c_str());
}

} // namespace tarnix::ShootNaming
