#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "domain/base/user_calendar.h"
#include "domain/prep_outcome.h"

namespace tarnix {

// How many prepared selects ended with each outcome.
struct PrepOutcomeCounts {
    std::int64_t made = 0;
    std::int64_t kept = 0;
    std::int64_t trimmed = 0;
    std::int64_t swapped = 0;
    std::int64_t moved = 0;
    std::int64_t removed = 0;
    std::int64_t claimed = 0;
    std::int64_t replaced = 0;

    std::int64_t& operator[](PrepOutcome outcome);
    std::int64_t operator[](PrepOutcome outcome) const;
    // Made selects nothing has happened to yet; never below 0.
    std::int64_t waiting() const;

    bool operator==(const PrepOutcomeCounts&) const = default;
};

namespace PrepOutcomes {

// Follows each made select to its latest outcome: a "made" event opens a
// slot for its range, later events of that range fill its newest slot, and
// events of ranges never made are ignored.
PrepOutcomeCounts counts(const std::vector<PrepOutcomeEvent>& events);

// Per usage day key, the number of distinct ranges that had each outcome
// that day, whether or not the range was made that day.
std::map<std::string, PrepOutcomeCounts> byDay(const std::vector<PrepOutcomeEvent>& events,
                                               const UserCalendar& calendar);

} // namespace PrepOutcomes

} // namespace tarnix
