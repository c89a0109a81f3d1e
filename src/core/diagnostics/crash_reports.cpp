#include "core/diagnostics/crash_reports.h"

#include <cmath>

#include "core/diagnostics/report_requests.h"
#include "core/diagnostics/this_machine.h"
#include "domain/base/json.h"
#include "domain/redaction.h"
#include "store/telemetry.h"
#include "store/usage.h"

namespace tarnix {

namespace {

// The report service reads these bodies with escaped slashes, the writer's
// usual form.
constexpr JsonStyle bodyStyle{.escapeSlashes = true};

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

nlohmann::json recentCommands(Studio& studio, Date reference) {
    nlohmann::json recent = nlohmann::json::array();
    std::vector<TimedAction> actions;
    try {
        actions = recentActions(*studio.store, reference, crashRecentCommands);
    } catch (...) {
        return recent;
    }
    for (auto action = actions.rbegin(); action != actions.rend(); ++action) {
        const double before = std::max(0.0, reference.secondsSince1970 - action->at.secondsSince1970);
        recent.push_back({{"action", action->action},
                          {"ms", static_cast<std::int64_t>(std::round(action->ms))},
                          {"before_launch_s", static_cast<std::int64_t>(std::round(before))}});
    }
    return recent;
}

} // namespace

nlohmann::json redactPayload(const nlohmann::json& value) {
    if (value.is_object()) {
        nlohmann::json copy = nlohmann::json::object();
        for (const auto& [key, element] : value.items()) copy[key] = redactPayload(element);
        return copy;
    }
    if (value.is_array()) {
        nlohmann::json copy = nlohmann::json::array();
        for (const auto& element : value) copy.push_back(redactPayload(element));
        return copy;
    }
    if (value.is_string()) return Redaction::paths(value.get_ref<const std::string&>());
    return value;
}

std::optional<std::string> eventBody(std::string_view event, const TelemetryHost& host, const std::string& install) {
    try {
        return writeJson({{"v", 1},
                          {"install", install},
                          {"app", host.app},
                          {"build", host.build},
                          {"platform", platformName},
                          {"os", operatingSystemVersion()},
                          {"event", event}},
                         bodyStyle);
    } catch (...) {
        return std::nullopt;
    }
}

void sendCrashReport(Studio& studio, std::string_view payload) {
    if (!studio.telemetry.host) return;
    TelemetrySettings settings;
    try {
        settings = telemetry(*studio.store);
    } catch (...) {
        return;
    }
    if (settings.shown && !settings.crashes) return;
    nlohmann::json report;
    try {
        report = parseJson(payload);
    } catch (...) {
        return;
    }
    if (!report.is_object() && !report.is_array()) return;

    const Date reference = studio.telemetry.launch.value_or(Date::now());
    std::int64_t clips = 0;
    try {
        clips = footage(*studio.store).clips;
    } catch (...) {}
    std::string body;
    try {
        body = writeJson({{"v", 1},
                          {"install", settings.install},
                          {"app", studio.telemetry.host->app},
                          {"build", studio.telemetry.host->build},
                          {"platform", platformName},
                          {"os", operatingSystemVersion()},
                          {"recent", recentCommands(studio, reference)},
                          {"clips", clips},
                          {"report", redactPayload(report)}},
                         bodyStyle);
    } catch (...) {
        return;
    }
    if (settings.shown && postJSON(studio, body, "api/crash")) return;
    try {
        holdCrash(*studio.store, bytesOf(body), Date::now());
    } catch (...) {}
}

void sendCrashReports(Studio& studio) {
    if (!studio.telemetry.host) return;
    TelemetrySettings settings;
    try {
        settings = telemetry(*studio.store);
    } catch (...) {
        return;
    }
    if (!settings.shown) return;
    if (!settings.crashes) {
        try {
            dropHeldCrash(*studio.store, std::nullopt);
        } catch (...) {}
        return;
    }
    std::vector<HeldCrash> held;
    try {
        held = heldCrashes(*studio.store);
    } catch (...) {}
    for (const HeldCrash& crash : held) {
        if (!postJSON(studio, std::string(crash.body.begin(), crash.body.end()), "api/crash")) return;
        try {
            dropHeldCrash(*studio.store, crash.id);
        } catch (...) {}
    }
}

void sendInstalledEvent(Studio& studio) {
    if (studio.telemetry.eventsInFlight) return;
    studio.telemetry.eventsInFlight = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{studio.telemetry.eventsInFlight};
    if (!studio.telemetry.host) return;
    const TelemetryHost host = *studio.telemetry.host;
    TelemetrySettings settings;
    try {
        settings = telemetry(*studio.store);
    } catch (...) {
        return;
    }
    bool reported = true;
    try {
        reported = installReported(*studio.store);
    } catch (...) {}
    if (!reported && (!settings.shown || settings.usage))
        if (auto body = eventBody("installed", host, settings.install); body && postJSON(studio, *body, "api/usage"))
            try {
                setInstallReported(*studio.store);
            } catch (...) {}

    std::optional<std::string> pending;
    try {
        pending = telemetryPending(*studio.store);
    } catch (...) {
        return;
    }
    if (!pending) return;
    const auto body = eventBody(*pending, host, settings.install);
    if (!body || !postJSON(studio, *body, "api/usage")) return;
    try {
        // "set_telemetry" may have stored a newer event meanwhile; that one
        // stays for the next send.
        if (telemetryPending(*studio.store) == pending) setTelemetryPending(*studio.store, std::nullopt);
    } catch (...) {}
}

} // namespace tarnix
