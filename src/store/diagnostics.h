#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "store/studio_store.h"
#include "store/usage.h"

namespace tarnix {

// Diagnostics queries.
struct DiagnosticSettingCounts {
    std::int64_t projectsWithOwnPacks = 0;
    std::int64_t ownLabels = 0;
    std::int64_t rules = 0;
    std::int64_t people = 0;
    std::int64_t projectsWithOwnLanguage = 0;

    bool operator==(const DiagnosticSettingCounts&) const = default;
};

struct TimingRecord {
    std::string action;
    double ms = 0;
    std::optional<std::string> detail;

    bool operator==(const TimingRecord&) const = default;
};

std::int64_t schemaVersion(StudioStore& store);

// Stage name ("visual", "audio", "faces", "speakers", "sync") to state
// text to clip count; stages without clips are left out.
std::map<std::string, std::map<std::string, std::int64_t>> stageCounts(StudioStore& store);
std::vector<TimingRecord> diagnosticTimings(StudioStore& store, Date since);
std::vector<RecentTiming> recentIndexRuns(StudioStore& store, std::int64_t count);
DiagnosticSettingCounts diagnosticSettingCounts(StudioStore& store);

// Every text the user entered into the studio, for redacting reports.
std::vector<std::string> redactionStrings(StudioStore& store, std::int64_t limit);

} // namespace tarnix
