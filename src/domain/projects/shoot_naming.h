#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/user_calendar.h"

namespace tarnix {

// Names of shoots and of the projects made from them: after the folder the
// footage lies in when that folder says something about the occasion, else
// after the recording dates.
namespace ShootNaming {

// Whether a folder name is one that cameras, cards and systems make up on
// their own ("DCIM", "100CANON", "A001C002", "Card 2", "Day 1",
// "2023-05-14"), and so cannot name a shoot.
bool isGeneric(std::string_view folder);

// The first of at most four candidate folders that is not generic, exactly
// as given; else the date name of the dates; else "Untitled".
std::string name(const std::vector<std::string>& folders, const std::vector<Date>& dates, Date now,
                 const UserCalendar& calendar);

// "Mar 3", "Mar 3–5", "Mar 30–Apr 2", "Dec 30 2024–Jan 2 2025": the span of
// the dates by the calendar's days, the year written when it is not the year
// of now. Nothing for no dates.
std::optional<std::string> dateName(const std::vector<Date>& dates, Date now, const UserCalendar& calendar);

} // namespace ShootNaming

} // namespace tarnix
