#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/main_queue.h"
#include "domain/reports/diagnostics_report.h"

namespace tarnix {

// The report service the application names at launch. An empty endpoint
// (the report address setting left unset, its default) sends nothing.
struct TelemetryHost {
    std::string endpoint; // base address; request paths are appended
    std::string app; // "2.1 (57)"
    std::string build; // "release"

    bool operator==(const TelemetryHost&) const = default;
};

// Runs work on the main queue once a delay has passed, unless cancelled
// first. Starting again cancels the earlier run.
class MainTimer {
public:
    MainTimer() = default;
    MainTimer(const MainTimer&) = delete;
    MainTimer& operator=(const MainTimer&) = delete;
    ~MainTimer() { cancel(); }

    void start(MainQueue& queue, std::chrono::steady_clock::duration delay, std::function<void()> work);
    void cancel();
    // Started and neither run nor cancelled.
    bool pending() const { return cancelled_ && !*cancelled_; }

private:
    std::shared_ptr<bool> cancelled_;
    std::jthread waiting_;
};

class Studio;

// What the studio keeps for sending reports; read and written on the main
// thread only.
struct TelemetryState {
    // Set once at launch by the application.
    std::optional<DiagnosticsHost> diagnosticsHost;
    std::optional<TelemetryHost> host;
    std::optional<Date> launch;
    bool noticeFired = false;
    // What the last full notice check read: the last timing row then, the
    // days on which it counted searches and the time of its latest search.
    // While the notice is not due, a later search on one of those days cannot
    // make it due (a search adds no find and no day), nor can an add with no
    // search in the find window before it (it finds nothing), so the check
    // after them reads only the rows since.
    struct NoticeSeen {
        std::int64_t lastTiming = 0;
        std::set<std::string> searchDays;
        std::optional<double> lastSearchAt;
    };
    std::optional<NoticeSeen> noticeSeen;
    // From the start of an events send to its end, its posts included.
    bool eventsInFlight = false;
    bool loopRunning = false;
    // Crash payloads handed over and not yet posted or held, in the order
    // given; the first is the one under way. One goes at a time, as if its
    // giver awaited each.
    std::deque<std::string> crashPayloads;
    MainTimer loop;
    MainTimer soon;
    // Between usage sends of the loop, and from the last counted command to
    // its send.
    std::chrono::steady_clock::duration loopPeriod = std::chrono::hours(6);
    std::chrono::steady_clock::duration soonDelay = std::chrono::seconds(60);
    // While set (the flush at quit), posts run on the main thread, which
    // waits for them, and none waits past it.
    std::optional<std::chrono::steady_clock::time_point> postDeadline;
    // Work posted for the telemetry holds this weakly, so that it finds the
    // studio gone rather than touching it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // Timing rows of command runs that have ended and are not written yet.
    // The first of them posts the one task that writes them all, so that a
    // command made of thousands of runs queues one write, not thousands for
    // whatever is asked of the main thread next to wait behind.
    struct UnwrittenTiming {
        std::string action;
        double ms = 0;
        std::optional<std::string> detail;
        Date at;
    };
    std::shared_ptr<std::vector<UnwrittenTiming>> unwrittenTimings = std::make_shared<std::vector<UnwrittenTiming>>();
    // What the command runner does after a counted command: set where the
    // studio is put together (core/service/studio_parts.cpp) to
    // sendTelemetrySoon.
    std::function<void(Studio&)> afterCountedCommand;
};

} // namespace tarnix
