#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "domain/base/date.h"

namespace tarnix {

// A stored date as a moment in this computer's time zone, to the
// millisecond, and back.
QDateTime localDateTime(Date date);
Date dateOf(const QDateTime& time);

// A count as the locale writes whole numbers, with its digit grouping:
// "12,345" in English.
QString localeCount(std::int64_t count);

} // namespace tarnix
