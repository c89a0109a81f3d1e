#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/user_calendar.h"
#include "domain/coverage/moment.h"

namespace tarnix {

// The helpers of the chapters the search index works out for each project
// (SearchIndex::assignChapters): from the project's chapter definitions when
// its moment pack has any, else from the footage's dominant setting or time
// of day, and by month for footage spread over many days.

// Chapters with a start by start; those without one placed by their
// definition position among them, after them when they have none.
std::vector<Chapter> orderChapters(std::vector<Chapter> chapters,
                                   const std::unordered_map<std::string, std::size_t>& definitionIndex);

// ("2024-03", "Mar 2024") for a date in March 2024, the name in the
// calendar's locale.
std::pair<std::string, std::string> monthKey(Date date, const UserCalendar& calendar);

// "May 3" for the day key "2024-05-03"; any other text unchanged.
std::string dayLabel(std::string_view dayKey);

} // namespace tarnix
