/*
 * Sends crash payloads and usage events to the report service, one at a time per chain, each post
 * starting the next from its callback. New payloads wait in a queue in studio.telemetry whose
 * front stays put until it is settled; held reports are walked from a list read once; events are
 * guarded by an in-flight flag. Every path must therefore reach its continuation, or the queue or
 * the flag stays blocked. Store failures are swallowed along the way, so reporting gives up
 * quietly instead of disturbing the caller.
 */
#include "core/diagnostics/crash_reports.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "core/diagnostics/report_requests.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/diagnostics/this_machine.h"
#include "core/studio/studio.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/json.h"
#include "domain/reports/redaction.h"
#include "store/telemetry.h"
#include "store/usage.h"

namespace tarnix {

namespace {

// The report service reads these bodies with escaped slashes, the writer's
// usual form.
constexpr JsonStyle bodyStyle{.escapeSlashes = true};

// Kept for a later pass; a store that cannot keep it loses it.
void hold(Studio& studio, const std::string& body) {
    dropFailure("hold a crash report", [&] { holdCrash(*studio.store, Bytes(body.begin(), body.end()), Date::now()); });
}

// Walks the list from recentActions backwards. Times are whole seconds before the reference: an
// action 12.4 seconds earlier gives 12, and one after the reference gives 0 instead of a negative
// number. If the store cannot be read the array is empty and the report still goes out.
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

// One payload from its settings check to its post or hold; `done` follows
// on the main thread whatever became of it.
void sendOneCrashReport(Studio& studio, std::string payload, std::function<void(Studio&)> done) {
    if (!studio.telemetry.host) return done(studio);
    TelemetrySettings settings;
    try {
        settings = telemetry(*studio.store);
    } catch (...) {
        return done(studio);
    }
    // Only an answered notice with crash reports off drops the payload here. An unanswered one
    // goes on, so that the finished body can be held.
    if (settings.shown && !settings.crashes) return done(studio);
    nlohmann::json report;
    try {
        report = parseJson(payload);
    } catch (...) {
        return done(studio);
    }
    // A bare string or number is valid JSON too, but is not taken as a report.
    if (!report.is_object() && !report.is_array()) return done(studio);

    // Command times are measured back from the launch when it is known, since the payload is
    // handled after it; otherwise from now.
    const Date reference = studio.telemetry.launch.value_or(Date::now());
    // Stays 0 when the count fails, which does not stop the report.
    std::int64_t clips = 0;
    dropFailure("count the footage", [&] { clips = footage(*studio.store).clips; });
    std::string body;
    try {
        // Redaction happens while the body is built, so a held report is already redacted and can
        // later be posted as it stands.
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
        return done(studio);
    }
    if (!settings.shown) {
        hold(studio, body);
        return done(studio);
    }
    // The callback keeps its own copy of the body for a failed post, and uses the Studio handed to
    // it instead of the outer reference.
    postJSON(studio, body, "api/crash", [body, done = std::move(done)](Studio& alive, bool delivered) {
        if (!delivered) hold(alive, body);
        done(alive);
    });
}

// The front payload is copied into the call and removed only when done runs. Until then the queue
// is not empty, which tells sendCrashReport that a send is under way. Removing it earlier would
// let two sends overlap.
void sendFirstCrashReport(Studio& studio) {
    sendOneCrashReport(studio, studio.telemetry.crashPayloads.front(), [](Studio& alive) {
        alive.telemetry.crashPayloads.pop_front();
        if (!alive.telemetry.crashPayloads.empty()) sendFirstCrashReport(alive);
    });
}

// Posts the held reports from `next` on, each once the one before it was
// delivered and dropped.
void postHeldCrashes(Studio& studio, std::shared_ptr<const std::vector<HeldCrash>> held, std::size_t next) {
    // Also ends the chain at once for an empty list.
    if (next == held->size()) return;
    const Bytes& body = (*held)[next].body;
    postJSON(studio, std::string(body.begin(), body.end()), "api/crash", [held, next](Studio& alive, bool delivered) {
        // The first failed post ends the pass; that report and those after it stay in the store
        // for a later one.
        if (!delivered) return;
        // A failed drop does not stop the chain, but the report stays stored and can be posted
        // again by a later pass.
        dropFailure("drop a held crash report", [&] { dropHeldCrash(*alive.store, (*held)[next].id); });
        postHeldCrashes(alive, held, next + 1);
    });
}

// The usage setting is not looked at here, so an "opted_out" event can still go out after usage
// was turned off. A failed post leaves the event stored.
void sendPendingEvent(Studio& studio, const TelemetryHost& host, const std::string& install,
                      std::function<void(Studio&)> done) {
    std::optional<std::string> pending;
    try {
        pending = telemetryPending(*studio.store);
    } catch (...) {
        return done(studio);
    }
    if (!pending) return done(studio);
    std::optional<std::string> body = eventBody(*pending, host, install);
    if (!body) return done(studio);
    postJSON(studio, std::move(*body), "api/usage", [pending, done = std::move(done)](Studio& alive, bool delivered) {
        if (delivered) {
            dropFailure("clear a sent event", [&] {
                // "set_telemetry" may have stored a newer event meanwhile;
                // that one stays for the next send.
                if (telemetryPending(*alive.store) == pending) setTelemetryPending(*alive.store, std::nullopt);
            });
        }
        done(alive);
    });
}

} // namespace

// Rebuilds the value recursively: in {"a": ["text", 3]} only "text" passes through
// Redaction::paths, while numbers, booleans and null come back unchanged.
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
    studio.telemetry.crashPayloads.emplace_back(payload);
    // A size of 1 means the queue was empty before, so nothing else will start this payload. With
    // 2 or more, the send under way reaches it in its turn.
    if (studio.telemetry.crashPayloads.size() == 1) sendFirstCrashReport(studio);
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
        dropFailure("drop a held crash report", [&] { dropHeldCrash(*studio.store, std::nullopt); });
        return;
    }
    std::vector<HeldCrash> held;
    // If the list cannot be read, held stays empty and nothing is posted.
    dropFailure("list held crash reports", [&] { held = heldCrashes(*studio.store); });
    postHeldCrashes(studio, std::make_shared<const std::vector<HeldCrash>>(std::move(held)), 0);
}

void sendInstalledEvent(Studio& studio, std::function<void(Studio&)> then) {
    if (studio.telemetry.eventsInFlight) return then(studio);
    studio.telemetry.eventsInFlight = true;
    // The flag is cleared before `then` runs, so `then` may itself start another send. Every exit
    // from here on has to go through done; a plain return would leave the flag set and make later
    // sends skip their events.
    auto done = [then = std::move(then)](Studio& alive) {
        alive.telemetry.eventsInFlight = false;
        then(alive);
    };
    if (!studio.telemetry.host) return done(studio);
    const TelemetryHost host = *studio.telemetry.host;
    TelemetrySettings settings;
    try {
        settings = telemetry(*studio.store);
    } catch (...) {
        return done(studio);
    }
    // Starts as true so that a failed read counts as already reported, and the event is not sent a
    // second time.
    bool reported = true;
    dropFailure("read whether the install was reported", [&] { reported = installReported(*studio.store); });
    std::optional<std::string> installed;
    // The event goes out while the notice is unanswered or when usage is on; only an answered
    // notice with usage off holds it back.
    if (!reported && (!settings.shown || settings.usage)) installed = eventBody("installed", host, settings.install);
    if (!installed) return sendPendingEvent(studio, host, settings.install, std::move(done));
    postJSON(studio, std::move(*installed), "api/usage",
             [host, install = settings.install, done = std::move(done)](Studio& alive, bool delivered) {
                 if (delivered) {
                     dropFailure("note the install reported", [&] { setInstallReported(*alive.store); });
                 }
                 // Runs whether or not the installed event was delivered. An undelivered one is
                 // not noted as reported, so a later call tries it again.
                 sendPendingEvent(alive, host, install, done);
             });
}

} // namespace tarnix
