#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "domain/base/date.h"
#include "domain/base/user_calendar.h"
#include "domain/editorial/prep_outcome.h"
#include "domain/reports/footage.h"
#include "domain/reports/usage_event.h"

namespace tarnix {

// The counts of one calendar day of use.
struct UsageDay {
    // Every count 0 and both medians absent.
    explicit UsageDay(std::string key = {}) : day(std::move(key)) {}

    std::string day; // "yyyy-mm-dd"
    std::int64_t searches = 0;
    std::int64_t found = 0; // counted searches that led to an add_range
    std::int64_t adds = 0;
    std::int64_t exports = 0;
    std::int64_t rejects = 0;
    std::int64_t notes = 0;
    std::optional<double> findMs; // median from search to its find
    std::optional<double> searchMs; // median search duration
    double indexedS = 0; // seconds of footage indexed
    std::int64_t prepMade = 0;
    std::int64_t prepKept = 0;
    std::int64_t prepTrimmed = 0;
    std::int64_t prepSwapped = 0;
    std::int64_t prepMoved = 0;
    std::int64_t prepRemoved = 0;
    std::int64_t prepClaimed = 0;
    std::int64_t prepReplaced = 0;

    PrepOutcomeCounts prep() const;
    void setPrep(const PrepOutcomeCounts& counts);

    bool operator==(const UsageDay&) const = default;
};

// What a usage send posts: the days with activity and the footage totals,
// nothing that names footage.
struct UsageReport {
    std::int64_t v = 1;
    std::string install;
    std::string app;
    std::string build;
    std::string platform;
    std::string os;
    Footage footage;
    std::vector<UsageDay> days; // ascending by day

    // Snake-case keys, sorted, "/" unescaped; throws EncodingError for a
    // number that is not finite.
    std::string json(bool pretty) const;

    bool operator==(const UsageReport&) const = default;
};

nlohmann::json footageJSON(const Footage& footage);
// Decoders of the JSON forms; every key is required except those of a
// day's counts. Throw DecodingError.
Footage footageFromJSON(const nlohmann::json& object);
UsageDay usageDayFromJSON(const nlohmann::json& object);
UsageReport usageReportFromJSON(const nlohmann::json& object);

namespace Usage {

// The commands that count as use, in this order; the store's usage query
// asks for exactly these.
inline constexpr std::array<std::string_view, 6> actions{"search",       "add_range",      "export_stack",
                                                         "reject_shots", "add_annotation", "index_clip"};
bool isCounted(std::string_view action);

// Seconds: a search followed this soon by another is not counted; an
// add_range this soon after the counted search is its find.
inline constexpr double settle = 2;
inline constexpr double findWindow = 600;
// Days with searches from which on the telemetry notice is due.
inline constexpr std::int64_t noticeAfterActiveDays = 3;

// "%04d-%02d-%02d" of the date in the calendar and its zone; text order of
// keys is date order.
std::string day(Date date, const UserCalendar& calendar);

// Folds counted command runs and select outcomes into one day each, in
// ascending order. Pure; never fails.
std::vector<UsageDay> days(std::vector<UsageEvent> events, const std::vector<PrepOutcomeEvent>& outcomes,
                           const UserCalendar& calendar);

// Whether the user has searched enough for the sharing notice.
bool noticeDue(const std::vector<UsageDay>& days);

// The number after the first "dur=" word of an index_clip detail; 0 when
// there is none or it does not read.
double indexedSeconds(const std::optional<std::string>& detail);

} // namespace Usage

} // namespace tarnix
