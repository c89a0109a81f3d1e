#pragma once

#include <optional>
#include <vector>

#include "domain/reports/diagnostics_report.h"
#include "domain/reports/redaction.h"

namespace tarnix {

struct RecentTiming;
class Studio;
struct TimingRecord;

// How many of the newest searches lend their queries to the known strings.
inline constexpr std::int64_t redactedSearches = 1000;

// The command "diagnostics": one snapshot of the studio and this computer,
// every text that may carry the user's words or paths redacted. `log` is
// the application's recent log, oldest first; the last 200 entries are
// kept. Throws the first store error.
DiagnosticsReport diagnostics(Studio& studio, const std::vector<DiagnosticsLogEntry>& log);

// Failed clips grouped by stages, reason and codes: more clips first, then
// by reason.
std::vector<DiagnosticsReport::FailureGroup> failureGroups(Studio& studio, const Redaction& redaction);
// One row per command of the window but clip indexing, by name.
std::vector<DiagnosticsReport::Latency> latencyRows(const std::vector<TimingRecord>& timings);
// The speed of the newest clip indexings, from their "dur=" and "lanes="
// details.
DiagnosticsReport::Throughput indexingThroughput(const std::vector<RecentTiming>& runs);
// Indexed clips with shots, and how many of them have their proxies.
DiagnosticsReport::ProxyCoverage measureProxyCoverage(Studio& studio);
// Free space of the volume holding the studio; none when it does not say.
std::optional<std::int64_t> availableDiskBytes(const Studio& studio);

} // namespace tarnix
