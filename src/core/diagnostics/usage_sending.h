#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/diagnostics/telemetry_state.h"
#include "domain/base/user_calendar.h"
#include "domain/reports/telemetry_settings.h"
#include "domain/reports/usage_report.h"

namespace tarnix {

class Studio;

// Stores the host and the launch time, starts the usage loop (which sends
// at once), checks whether the sharing notice is due and passes over the
// held crash reports.
void startTelemetry(Studio& studio, TelemetryHost host);

// Sends now and then every loopPeriod while sends say to go on; does
// nothing without a host or while a loop runs.
void startTelemetryLoop(Studio& studio);

// After a counted command: (re)starts the wait of soonDelay before one
// usage send, and checks whether the notice is due.
void sendTelemetrySoon(Studio& studio);

// At quit: one last usage send, cut off after `within`. The main thread
// waits for it, and for nothing else: posts already under way in the
// background are left to the studio's end, which stops them.
void flushTelemetry(Studio& studio, std::chrono::steady_clock::duration within);

// The events, then the usage report when the notice is answered and usage
// is shared; returns at once. `then` gets whether the loop should go on,
// on the main thread, unless the studio has gone by then.
void sendUsageReport(Studio& studio, std::function<void(Studio&, bool)> then = {});

// The usage report from the day `since` ("yyyy-mm-dd") on, or of every day
// when it is absent or does not read. Throws the store's errors.
UsageReport usageReport(Studio& studio, const std::optional<std::string>& since);
// The report the next send would post: from the day before the last day
// sent on.
UsageReport nextUsageReport(Studio& studio);

// The stored sharing choices and whether the notice was answered; not a
// command.
TelemetrySettings telemetry(Studio& studio);

// A timing row, stamped now, for work timed outside any command (the
// launch), beside the rows the commands leave.
void recordTiming(Studio& studio, std::string_view action, double ms);

// The "set_telemetry" command: stores both choices, marks the notice
// answered, records an opted_in or opted_out event when usage changed after
// the first answer, and sends at once.
void setTelemetry(Studio& studio, bool usage, bool crashes);

// Folds every counted run into days and asks whether the notice is due;
// false once answered or when the store fails. Remembers the last row read
// and the days with searches for the next check.
bool telemetryNoticeDue(Studio& studio);
// Calls onTelemetryNoticeDue, at most once per run, when the notice is due.
// After the first check it folds every run again only when a run timed
// since could make the notice due, so that what a search costs does not grow
// with the runs recorded.
void checkTelemetryNotice(Studio& studio);

// The first moment of a "yyyy-mm-dd" key in the calendar; nothing unless
// the key is exactly three numbers.
std::optional<Date> dayStart(const std::string& key, const UserCalendar& calendar);

} // namespace tarnix
