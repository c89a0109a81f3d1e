/*
 * Converts between seconds since 1970 and Qt times, rounding to the nearest millisecond (1.0006
 * becomes 1001), and formats counts.
 */
#include "app/kit/locale_text.h"

#include <QLocale>
#include <cmath>

namespace tarnix {

QDateTime localDateTime(Date date) {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(date.secondsSince1970 * 1000)), Qt::LocalTime);
}

Date dateOf(const QDateTime& time) { return Date{double(time.toMSecsSinceEpoch()) / 1000}; }

QString localeCount(std::int64_t count) { return QLocale().toString(qlonglong(count)); }

} // namespace tarnix
