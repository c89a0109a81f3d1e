#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/base/user_calendar.h"
#include "domain/coverage/moment.h"
#include "domain/footage/clip.h"

namespace tarnix {

// The busiest shooting day of a project cut into its parts, for the strip
// that shows the day at a glance.
namespace DayPlan {

// One part of the planned day.
struct Part {
    Chapter chapter;
    Date start;
    Date end;
    std::vector<ClipID> clips; // at most the limit, in recording order, spread over the part
    std::string label; // the chapter's name less the leading words all parts share

    bool operator==(const Part&) const = default;
};

// A lone part is shown only when it covers this many seconds.
inline constexpr double minimumSpan = 1800;

// The parts of the day whose chapters hold the most shots, in time order;
// nothing when no chapter has both ends, or when a lone part covers less
// than minimumSpan. Clips without a recording time belong to no part.
std::optional<std::vector<Part>> plan(const std::vector<Chapter>& chapters, const std::vector<Clip>& clips,
                                      std::int64_t limit, const UserCalendar& calendar);

// The leading words (split at single spaces) every name shares, leaving at
// least one word of each, followed by one space; empty when fewer than two
// names are given or nothing is shared.
std::string sharedLeadingWords(const std::vector<std::string>& names);

} // namespace DayPlan

} // namespace tarnix
