/*
 * Builds the usage report from the store, posts it and works out when the sharing notice is due.
 * Every send passes through sendInstalledEvent and then postUsageReport, whose answer decides
 * whether loopStep sets its timer again. A delivered report moves the stored sent-through day,
 * from which nextUsageReport picks where the next one begins. The timers, the host and the
 * notice's progress are shared in studio.telemetry, and queued work is wrapped in whileAlive
 * because it can outlive the studio.
 */
#include "core/diagnostics/usage_sending.h"

#include <algorithm>
#include <vector>

#include "core/diagnostics/crash_reports.h"
#include "core/diagnostics/report_requests.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/diagnostics/this_machine.h"
#include "core/indexing/indexer.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/text.h"
#include "store/outcomes.h"
#include "store/telemetry.h"
#include "store/usage.h"

namespace tarnix {

namespace {

std::vector<std::string> countedActions() { return {Usage::actions.begin(), Usage::actions.end()}; }

// Work for the studio that runs later on the main queue: it does nothing
// once the studio is gone.
std::function<void()> whileAlive(Studio& studio, std::function<void(Studio&)> work) {
    // The raw pointer is touched only once the weak flag proves alive. The flag is not held while
    // the work runs, so the studio must not be destroyed on another thread meanwhile.
    return [alive = std::weak_ptr<bool>(studio.telemetry.alive), studio = &studio, work = std::move(work)] {
        if (alive.lock()) work(*studio);
    };
}

void loopStep(Studio& studio) {
    sendUsageReport(studio, [](Studio& alive, bool goOn) {
        if (!goOn) {
            // Clearing the flag is what lets startTelemetryLoop begin again after sharing is
            // turned back on.
            alive.telemetry.loopRunning = false;
            return;
        }
        // The next wait starts only once this send has answered, so two rounds of the loop never
        // overlap.
        alive.telemetry.loop.start(alive.mainQueue, alive.telemetry.loopPeriod, whileAlive(alive, loopStep));
    });
}

// What follows the events in a usage send; `then` gets whether the loop
// should go on.
void postUsageReport(Studio& studio, std::function<void(Studio&, bool)> then) {
    if (!studio.telemetry.host) return then(studio, false);
    TelemetrySettings settings;
    try {
        settings = telemetry(*studio.store);
    } catch (...) {
        return then(studio, false);
    }
    // An unanswered notice keeps the loop turning without a report, since the answer may still
    // come. A refusal, tested next, ends it until setTelemetry starts it again.
    if (!settings.shown) return then(studio, true);
    if (!settings.usage) return then(studio, false);
    std::size_t days = 0;
    std::string body;
    try {
        const UsageReport report = nextUsageReport(studio);
        days = report.days.size();
        body = report.json(false);
    } catch (...) {
        // A report that could not be built costs only this round; the loop tries again after its
        // period.
        return then(studio, true);
    }
    // Measured before the body is moved into the post.
    const std::size_t bytes = body.size();
    postJSON(studio, std::move(body), "api/usage",
             [days, bytes, then = std::move(then)](Studio& alive, bool delivered) {
                 if (delivered) {
                     // Noted only on delivery: after a failed post the stored day stays put, and
                     // the next report covers the same days again.
                     dropFailure("note usage sent", [&] {
                         const Date sent = alive.indexer.clock.wall();
                         setUsageSentThrough(*alive.store, Usage::day(sent, UserCalendar::current()));
                     });
                     alive.log.notice(format("usage report: %ld days, %ld bytes", static_cast<long>(days),
                                             static_cast<long>(bytes)));
                 }
                 // The loop goes on whether or not the post was delivered.
                 then(alive, true);
             });
}

} // namespace

std::optional<Date> dayStart(const std::string& key, const UserCalendar& calendar) {
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    // For "2024-03-05" the pieces are 0 to 4, 5 to 7 and 8 to 10; start then becomes 11, past the
    // size of 10, and the loop ends. Empty pieces are skipped, so a doubled dash does no harm.
    while (start <= key.size()) {
        const std::size_t end = std::min(key.find('-', start), key.size());
        if (end > start)
            if (auto number = wholeNumberFromText(std::string_view(key).substr(start, end - start)))
                numbers.push_back(*number);
        start = end + 1;
    }
    if (numbers.size() != 3) return std::nullopt;
    return calendar.startOfDay(numbers[0], numbers[1], numbers[2]);
}

UsageReport usageReport(Studio& studio, const std::optional<std::string>& since) {
    const UserCalendar calendar = UserCalendar::current();
    const std::optional<Date> from = since ? dayStart(*since, calendar) : std::nullopt;
    const TelemetrySettings settings = telemetry(*studio.store);
    auto events = usageEvents(*studio.store, countedActions(), from);
    const auto outcomes = outcomeEvents(*studio.store, from);
    const auto& host = studio.telemetry.host;
    UsageReport report;
    report.install = settings.install;
    report.app = host ? host->app : "";
    report.build = host ? host->build : "";
    report.platform = platformName;
    report.os = operatingSystemVersion();
    report.footage = footage(*studio.store);
    report.days = Usage::days(std::move(events), outcomes, calendar);
    return report;
}

UsageReport nextUsageReport(Studio& studio) {
    const TelemetrySettings settings = telemetry(*studio.store);
    const UserCalendar calendar = UserCalendar::current();
    std::optional<std::string> since;
    if (settings.sentThrough)
        if (auto sent = dayStart(*settings.sentThrough, calendar)) {
            const auto fields = calendar.fields(*sent);
            // Steps back one day because the last day sent may have been incomplete: "2024-03-10"
            // gives "2024-03-09". On the first of a month this asks for day 0; if the calendar
            // answers nothing, since stays empty and every day is reported.
            if (auto before = calendar.startOfDay(fields.year, fields.month, fields.day - 1))
                since = Usage::day(*before, calendar);
        }
    return usageReport(studio, since);
}

void sendUsageReport(Studio& studio, std::function<void(Studio&, bool)> then) {
    // Calling an empty std::function throws, and postUsageReport calls then on each of its paths.
    if (!then) then = [](Studio&, bool) {};
    sendInstalledEvent(studio, [then = std::move(then)](Studio& alive) { postUsageReport(alive, then); });
}

void startTelemetryLoop(Studio& studio) {
    if (!studio.telemetry.host || studio.telemetry.loopRunning) return;
    // Set before the step is queued, so a second call made before it runs starts no second loop.
    studio.telemetry.loopRunning = true;
    studio.mainQueue.post(whileAlive(studio, loopStep));
}

void sendTelemetrySoon(Studio& studio) {
    if (!studio.telemetry.host) return;
    checkTelemetryNotice(studio);
    studio.telemetry.soon.start(studio.mainQueue, studio.telemetry.soonDelay,
                                whileAlive(studio, [](Studio& alive) { sendUsageReport(alive); }));
}

void flushTelemetry(Studio& studio, std::chrono::steady_clock::duration within) {
    if (!studio.telemetry.host) return;
    // The send below takes the place of the one still waiting.
    studio.telemetry.soon.cancel();
    // With a deadline set the posts run here, so the send is over when this
    // returns.
    studio.telemetry.postDeadline = std::chrono::steady_clock::now() + within;
    sendUsageReport(studio);
    studio.telemetry.postDeadline.reset();
}

void startTelemetry(Studio& studio, TelemetryHost host) {
    // The host has to be stored first: the loop and the notice check both return early without
    // one.
    studio.telemetry.host = std::move(host);
    studio.telemetry.launch = Date::now();
    startTelemetryLoop(studio);
    checkTelemetryNotice(studio);
    studio.mainQueue.post(whileAlive(studio, sendCrashReports));
}

TelemetrySettings telemetry(Studio& studio) { return telemetry(*studio.store); }

void recordTiming(Studio& studio, std::string_view action, double ms) {
    recordTiming(*studio.store, action, ms, std::nullopt);
}

void setTelemetry(Studio& studio, bool usage, bool crashes) {
    const std::string detail =
        std::string("usage=") + (usage ? "true" : "false") + " crashes=" + (crashes ? "true" : "false");
    runCommand(studio, "set_telemetry", detail, [&] {
        // Read before the write, so that the old choice can be compared. A first answer leaves no
        // event, as shown was still false.
        const TelemetrySettings before = telemetry(*studio.store);
        tarnix::setTelemetry(*studio.store, usage, crashes);
        if (before.shown && before.usage != usage)
            setTelemetryPending(*studio.store, std::string(usage ? "opted_in" : "opted_out"));
        if (studio.telemetry.host) {
            // Queued even when usage was just turned off: the events still get their turn, and
            // postUsageReport then stops before the report.
            studio.mainQueue.post(whileAlive(studio, [](Studio& alive) { sendUsageReport(alive); }));
            studio.mainQueue.post(whileAlive(studio, sendCrashReports));
        }
        if (usage) startTelemetryLoop(studio);
    });
}

bool telemetryNoticeDue(Studio& studio) {
    try {
        if (telemetry(*studio.store).shown) return false;
        // Read before the events, so a run recorded in between is looked at again by the next
        // check and not missed.
        const std::int64_t lastTiming = lastTimingID(*studio.store);
        auto events = usageEvents(*studio.store, countedActions(), std::nullopt);
        TelemetryState::NoticeSeen seen{lastTiming, {}, std::nullopt};
        for (const UsageEvent& event : events)
            if (event.action == "search")
                seen.lastSearchAt =
                    std::max(seen.lastSearchAt.value_or(event.at.secondsSince1970), event.at.secondsSince1970);
        const std::vector<UsageDay> days = Usage::days(std::move(events), {}, UserCalendar::current());
        for (const UsageDay& day : days)
            if (day.searches > 0) seen.searchDays.insert(day.day);
        studio.telemetry.noticeSeen = std::move(seen);
        return Usage::noticeDue(days);
    } catch (...) {
        return false;
    }
}

namespace {

// Whether the runs timed since the last full check could make the notice
// due: a search on a day without counted searches, or an add that may be a
// find, which needs a search at most the find window before it. Only the
// rows since that check are read.
bool noticeMayHaveBecomeDue(Studio& studio) {
    auto& seen = studio.telemetry.noticeSeen;
    // Without a full check to build on, one has to be made.
    if (!seen) return true;
    try {
        const UserCalendar calendar = UserCalendar::current();
        const auto runs = timingsAfter(*studio.store, seen->lastTiming, {"search", "add_range"});
        // A search may be timed after an add it began before.
        std::vector<double> searches;
        // An add after the last check may belong to a search before it, so that search has to take
        // part.
        if (seen->lastSearchAt) searches.push_back(*seen->lastSearchAt);
        for (const auto& [id, run] : runs)
            if (run.action == "search") searches.push_back(run.at.secondsSince1970);
        std::sort(searches.begin(), searches.end());
        const auto searchedWithin = [&](double from, double to) {
            // Finds the earliest search not before from, which needs the sorted order. With
            // searches at 100 and 500, the span 460 to 520 finds 500 and matches; 340 to 400 also
            // finds 500, which is too late.
            const auto first = std::lower_bound(searches.begin(), searches.end(), from);
            return first != searches.end() && *first <= to;
        };
        for (const auto& [id, run] : runs) {
            const double at = run.at.secondsSince1970;
            if (run.action == "search" ? !seen->searchDays.contains(Usage::day(run.at, calendar))
                                       : searchedWithin(at - Usage::findWindow, at))
                return true;
            // Moves on only past rows that changed nothing. The row that returns true is read
            // again if the full check then fails.
            seen->lastTiming = id;
        }
        if (!searches.empty()) seen->lastSearchAt = searches.back();
        return false;
    } catch (...) {
        // Leaves the decision to the full check, which answers false if the store fails there too.
        return true;
    }
}

} // namespace

void checkTelemetryNotice(Studio& studio) {
    if (!studio.telemetry.host || studio.telemetry.noticeFired) return;
    studio.mainQueue.post(whileAlive(studio, [](Studio& alive) {
        // Tested again here because several checks can be queued before the first one fires. The
        // cheap tests come first, and the full fold runs only if they pass.
        if (alive.telemetry.noticeFired || !noticeMayHaveBecomeDue(alive) || !telemetryNoticeDue(alive)) return;
        // Set before the callback, so a check made from inside it cannot fire the notice twice.
        alive.telemetry.noticeFired = true;
        if (alive.onTelemetryNoticeDue) alive.onTelemetryNoticeDue();
    }));
}

} // namespace tarnix
