#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/base/date.h"
#include "domain/reports/footage.h"
#include "domain/reports/usage_event.h"
#include "store/studio_store.h"

namespace tarnix {

// Seconds within which a search for the same text counts as a repeat.
inline constexpr double searchRepeatWindow = 600;

// A timing row stamped now, or at the time given by a caller with a clock
// of its own.
void recordTiming(StudioStore& store, std::string_view action, double ms, const std::optional<std::string>& detail);
void recordTiming(StudioStore& store, std::string_view action, double ms, const std::optional<std::string>& detail,
                  Date at);

// Timing rows, usage events and footage totals.
struct RecentTiming {
    double ms = 0;
    std::optional<std::string> detail;

    bool operator==(const RecentTiming&) const = default;
};

struct TimedAction {
    std::string action;
    double ms = 0;
    Date at;

    bool operator==(const TimedAction&) const = default;
};

std::vector<RecentTiming> recentTimings(StudioStore& store, std::string_view action, std::int64_t limit);
std::vector<UsageEvent> usageEvents(StudioStore& store, const std::vector<std::string>& actions,
                                    std::optional<Date> since);
std::vector<TimedAction> recentActions(StudioStore& store, Date moment, std::int64_t limit);
// The id of the last timing row; 0 when there is none.
std::int64_t lastTimingID(StudioStore& store);
// The runs of the actions timed after the row `after`, oldest row first,
// each with its row id; reads only the rows after that one.
std::vector<std::pair<std::int64_t, TimedAction>> timingsAfter(StudioStore& store, std::int64_t after,
                                                               const std::vector<std::string>& actions);
Footage footage(StudioStore& store);
std::int64_t rowCount(StudioStore& store, std::string_view table);

// Column 0 of the first row as an integer; 0 when there is no row.
std::int64_t scalarCount(StudioStore& store, const std::string& sql);

} // namespace tarnix
