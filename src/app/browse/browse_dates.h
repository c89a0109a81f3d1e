#pragma once

#include <QString>

#include "domain/base/date.h"

namespace tarnix {

// The date in local time by the locale's best pattern for an ICU skeleton
// ("EEEMMMdyyyy", "jmm", "j"); empty when the locale gives none.
QString formatSkeleton(Date date, const char* skeleton);

// The local midnight that starts the date's day, and the local start of
// its clock hour.
Date startOfDay(Date date);
Date startOfHour(Date date);

// The local calendar year of the date.
int localYear(Date date);

} // namespace tarnix
