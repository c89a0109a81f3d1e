/*
 * Turns dates into local text and rounds them down to local day and hour starts. Text goes through
 * a cache of ICU formatters keyed by skeleton, rounding through Qt's local date and time.
 */
#include "app/browse/browse_dates.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <QDateTime>
#include <QTimeZone>
#include <map>
#include <memory>
#include <string>

#include "app/kit/locale_text.h"

namespace tarnix {

namespace {

// Formatters are dear to make and the lanes ask on every paint.
icu::SimpleDateFormat* formatter(const std::string& skeleton) {
    // Shared by all callers and reached without a lock, so calls must stay on one thread. The
    // locale is read when an entry is made; a later change of the default leaves that entry as it
    // is.
    static std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> made;
    auto found = made.find(skeleton);
    if (found != made.end()) return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::getDefault();
    const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    std::unique_ptr<icu::SimpleDateFormat> format;
    if (U_SUCCESS(status)) {
        const icu::UnicodeString pattern = patterns->getBestPattern(icu::UnicodeString(skeleton.c_str()), status);
        if (U_SUCCESS(status)) {
            format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
            if (U_FAILURE(status)) format.reset();
        }
    }
    // A failed skeleton is stored too, as null, so it is not tried again and formatSkeleton keeps
    // returning an empty string for it.
    return made.emplace(skeleton, std::move(format)).first->second.get();
}

} // namespace

QString formatSkeleton(Date date, const char* skeleton) {
    icu::SimpleDateFormat* format = formatter(skeleton);
    if (format == nullptr) return {};
    icu::UnicodeString text;
    // ICU counts in milliseconds, the date in seconds.
    format->format(date.secondsSince1970 * 1000.0, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

Date startOfDay(Date date) { return dateOf(localDateTime(date).date().startOfDay()); }

Date startOfHour(Date date) {
    const QDateTime time = localDateTime(date);
    return dateOf(QDateTime(time.date(), QTime(time.time().hour(), 0), Qt::LocalTime));
}

int localYear(Date date) { return localDateTime(date).date().year(); }

} // namespace tarnix
