#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/diagnostics/telemetry_state.h"

namespace tarnix {

class Studio;

// Recent commands a crash report carries, newest first.
inline constexpr std::int64_t crashRecentCommands = 30;

// One crash or hang payload (JSON) from the platform: redacted, wrapped with
// the recent commands and sent to "api/crash" when the user allows it, held
// (the newest 10) while the notice is unanswered or the post fails, and
// dropped when crash reports are off or it is not JSON. Returns at once:
// the payloads given go one after another, in the order given, each
// settled before the next is looked at.
void sendCrashReport(Studio& studio, std::string_view payload);

// The held reports: posted in order while the service takes them when crash
// reports are on, all dropped when they are off, kept while the notice is
// unanswered. Returns at once; the posts run off the main thread.
void sendCrashReports(Studio& studio);

// The "installed" event once per studio and the pending "opted_in" or
// "opted_out" event, both to "api/usage", then `then` on the main thread.
// A send that finds another one's events under way skips them and goes
// straight on to `then`, so two never overlap.
void sendInstalledEvent(Studio& studio, std::function<void(Studio&)> then);

// The event's JSON with sorted keys; nothing when it cannot be written.
std::optional<std::string> eventBody(std::string_view event, const TelemetryHost& host, const std::string& install);

// The value with every path in its texts replaced; keys stay.
nlohmann::json redactPayload(const nlohmann::json& value);

} // namespace tarnix
