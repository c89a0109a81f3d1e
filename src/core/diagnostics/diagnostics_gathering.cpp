/*
 * Builds one diagnostics report from the store, the host data and the operating system. The public
 * entry runs the private gathering body through runCommand, and that body loads the redaction
 * strings and telemetry settings first because later steps use them. Log lines and failure reasons
 * go through the Redaction object with its known strings, while host texts pass only its static
 * path rule. The helpers turn timing rows, failed clips and probes of the disk into the counts,
 * percentiles and medians the report holds.
 */
#include "core/diagnostics/diagnostics_gathering.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <future>
#include <map>
#include <unordered_map>

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "core/diagnostics/telemetry_state.h"
#include "core/diagnostics/this_machine.h"
#include "core/footage/clip_pictures.h"
#include "core/indexing/failed_clips.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "domain/base/statistics.h"
#include "domain/base/text.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/diagnostics.h"
#include "store/labels.h"
#include "store/settings.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/telemetry.h"
#include "store/usage.h"

namespace tarnix {

namespace {

// The window is a number of days; at 86400 seconds a day, 7 days would be 604800 seconds.
constexpr double windowSeconds = DiagnosticsReport::window * 86400.0;

std::string stageName(FailedClip::Stage stage) { return std::string(toText(stage)); }

// The separator goes before each part but the first, so "a" and "b" with "+" give "a+b", and an
// empty list gives an empty text.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(separator) : "") + parts[i];
    return out;
}

// "HH:mm:ss.SSS" in this computer's zone, in the fixed POSIX locale.
std::string clockTime(Date at) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(icu::UnicodeString(u"HH:mm:ss.SSS"), icu::Locale("en_US_POSIX"), status);
    // A formatter that could not be built gives an empty time, so the log line keeps its category
    // and message.
    if (U_FAILURE(status)) return "";
    // The formatter takes ownership of the zone createDefault() allocates, so it must not be
    // deleted here.
    formatter.adoptTimeZone(icu::TimeZone::createDefault());
    icu::UnicodeString text;
    // ICU counts time in milliseconds since 1970, hence the factor 1000.
    formatter.format(at.secondsSince1970 * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Gives UTC in whole seconds, unlike clockTime, which uses the local zone and keeps milliseconds.
std::string internetTime(Date at) {
    // Floor rounds down on both sides of 1970: -0.5 becomes -1 and reads 23:59:59 of the day
    // before, where a plain cast would give 0.
    const std::time_t seconds = static_cast<std::time_t>(std::floor(at.secondsSince1970));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::vector<std::string> logLines(const std::vector<DiagnosticsLogEntry>& log, const Redaction& redaction) {
    std::vector<std::string> lines;
    // Comparing before subtracting keeps the unsigned size from wrapping on a short log. With a
    // limit of 200, 250 entries start at index 50 and 3 entries start at 0.
    const std::size_t first = log.size() > DiagnosticsReport::logLines ? log.size() - DiagnosticsReport::logLines : 0;
    for (std::size_t i = first; i < log.size(); ++i)
        lines.push_back(clockTime(log[i].at) + " " + redaction.apply(log[i].category) + " " +
                        redaction.logLine(log[i].message));
    return lines;
}

// Key-number pairs of a detail such as "dur=12.4 frames=300 lanes=2"; the
// first value of a key stays.
std::unordered_map<std::string, double> detailNumbers(const std::optional<std::string>& detail) {
    std::unordered_map<std::string, double> numbers;
    if (!detail) return numbers;
    std::size_t start = 0;
    const std::string& text = *detail;
    while (start < text.size()) {
        // find() gives npos after the last space, and min() turns that into the end of the text,
        // so the last piece needs no space behind it.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view piece(text.data() + start, end - start);
        start = end + 1;
        const std::size_t equals = piece.find('=');
        // Pieces without "=", without a key or without a value are skipped, such as "dur", "=5"
        // and "dur=".
        if (equals == std::string_view::npos || equals == 0 || equals + 1 == piece.size()) continue;
        const std::string_view value = piece.substr(equals + 1);
        // A second "=" makes the piece ambiguous, so "a=b=3" is dropped whole.
        if (value.find('=') != std::string_view::npos) continue;
        // Infinity and NaN are left out, so the sums and medians built from these numbers cannot
        // be spoiled by one bad detail.
        if (auto number = numberFromText(value); number && std::isfinite(*number))
            numbers.emplace(std::string(piece.substr(0, equals)), *number);
    }
    return numbers;
}

DiagnosticsReport::Settings gatherSettings(Studio& studio, const TelemetrySettings& telemetry) {
    StudioStore& store = *studio.store;
    DiagnosticsReport::Settings settings;
    const DiagnosticSettingCounts counts = diagnosticSettingCounts(store);
    settings.projectsWithOwnPacks = counts.projectsWithOwnPacks;
    settings.ownLabels = counts.ownLabels;
    settings.rules = counts.rules;
    settings.people = counts.people;
    settings.projectsWithOwnLanguage = counts.projectsWithOwnLanguage;
    settings.faces = facesEnabled(store);
    const auto packs = labelPacks(store, std::nullopt);
    settings.packs.assign(packs.begin(), packs.end());
    // Without a stored language the report says "auto".
    settings.speechLanguage = speechLanguage(store).value_or("auto");
    settings.stacksOnIndex = stacksOnIndex(store);
    settings.prepNotice = prepNotice(store);
    // Only whether an input was chosen is recorded, not which one.
    settings.audioInputChosen = audioInput(store).has_value();
    settings.usage = telemetry.usage;
    settings.crashes = telemetry.crashes;
    settings.noticeShown = telemetry.shown;
    return settings;
}

} // namespace

// Each failed clip is reduced to a key of its stages, reason and codes, and clips with equal keys
// add to one count. Keys A, B, A give two groups, with 2 clips and 1 clip.
std::vector<DiagnosticsReport::FailureGroup> failureGroups(Studio& studio, const Redaction& redaction) {
    std::vector<DiagnosticsReport::FailureGroup> groups;
    std::unordered_map<std::string, std::size_t> byKey;
    for (const FailedClip& failed : failedClips(*studio.store, std::nullopt)) {
        std::vector<std::string> errors;
        // The error texts follow the order of the stages; a stage with no stored error adds
        // nothing.
        for (FailedClip::Stage stage : failed.stages)
            if (auto error = failed.errors.find(stage); error != failed.errors.end()) errors.push_back(error->second);
        FailedClip anonymous = failed;
        // Clips that failed the same way share one reason, whatever their
        // names.
        anonymous.clip.filename = "<file>";
        const std::string reason = redaction.apply(failureSentence(anonymous));
        std::vector<std::string> stages;
        for (FailedClip::Stage stage : failed.stages) stages.push_back(stageName(stage));
        // codes() reads the error texts only after the path rule has been over them, so it does
        // not see what that rule replaced.
        const auto codes = DiagnosticsReport::codes(Redaction::paths(joined(errors, " ")));
        const std::string key = joined(stages, "+") + "|" + reason + "|" + joined(codes, " ");
        // The map holds a position in groups rather than a pointer, because push_back may move the
        // elements. For a known key emplace() changes nothing and returns the earlier position.
        auto [found, added] = byKey.emplace(key, groups.size());
        // A new group starts at 0 because the line below counts this clip too.
        if (added) groups.push_back({stages, reason, codes, 0});
        ++groups[found->second].clips;
    }
    // Groups with the same count and reason can still differ in stages or codes; the stable sort
    // keeps those in the order they were first met.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.clips != b.clips ? a.clips > b.clips : a.reason < b.reason;
    });
    return groups;
}

std::vector<DiagnosticsReport::Latency> latencyRows(const std::vector<TimingRecord>& timings) {
    // The ordered map yields the rows sorted by action without a separate sort.
    std::map<std::string, std::vector<double>> byAction;
    for (const TimingRecord& timing : timings)
        if (timing.action != "index_clip") byAction[timing.action].push_back(timing.ms);
    std::vector<DiagnosticsReport::Latency> rows;
    // An action whose percentiles cannot be given gets no row.
    for (auto& [action, ms] : byAction)
        if (auto percentiles = DiagnosticsReport::percentiles(ms))
            rows.push_back({action, static_cast<std::int64_t>(ms.size()), percentiles->first, percentiles->second});
    return rows;
}

DiagnosticsReport::Throughput indexingThroughput(const std::vector<RecentTiming>& runs) {
    DiagnosticsReport::Throughput throughput;
    double seconds = 0;
    std::vector<double> speeds;
    std::vector<double> lanes;
    for (const RecentTiming& run : runs) {
        const auto numbers = detailNumbers(run.detail);
        const auto duration = numbers.find("dur");
        // A run without a positive "dur" is left out of every figure, the clip count included.
        if (duration == numbers.end() || !(duration->second > 0)) continue;
        ++throughput.clips;
        seconds += duration->second;
        // Footage seconds over working seconds: dur=120 in 30000 ms is 120 / 30 = 4 times real
        // time. A run of 0 ms still counts as a clip but adds no speed, which avoids dividing by
        // zero.
        if (run.ms > 0) speeds.push_back(duration->second / (run.ms / 1000));
        if (auto lane = numbers.find("lanes"); lane != numbers.end()) lanes.push_back(lane->second);
    }
    throughput.footageSeconds = std::round(seconds);
    // Multiplying by 10 around the rounding keeps one decimal: 3.27 becomes 33, then 3.3. With no
    // speeds the field keeps its default.
    if (auto speed = median(speeds)) throughput.medianRealtime = std::round(*speed * 10) / 10;
    // Lanes are reported whole, with halves rounded away from zero, so a median of 2.5 becomes 3.
    if (auto lane = median(lanes)) throughput.lanes = static_cast<std::int64_t>(std::round(*lane));
    return throughput;
}

DiagnosticsReport::ProxyCoverage measureProxyCoverage(Studio& studio) {
    // Both store queries run on the calling thread; the task below is left with the hasProxy()
    // probes.
    const auto withShots = clipsWithShots(*studio.store);
    std::vector<Clip> kept;
    for (Clip& clip : clipsWithState(*studio.store, IndexState::indexed))
        if (withShots.contains(clip.id)) kept.push_back(std::move(clip));
    // The probes touch files clip by clip, so they run off the main thread.
    auto probing = std::async(std::launch::async, [&studio, &kept] {
        DiagnosticsReport::ProxyCoverage coverage{static_cast<std::int64_t>(kept.size()), 0};
        for (const Clip& clip : kept)
            if (hasProxy(studio, clip)) ++coverage.covered;
        return coverage;
    });
    // Waiting here keeps the local list alive for as long as the task refers to it. An exception
    // thrown by a probe is thrown again from get().
    return probing.get();
}

std::optional<std::int64_t> availableDiskBytes(const Studio& studio) {
    const std::filesystem::path folder = studio.store->url().parent_path();
    std::error_code error;
    const auto space = std::filesystem::space(folder, error);
    // std::filesystem marks a value it could not determine as -1 cast to the unsigned type, so
    // that is checked besides the error code before the number is trusted.
    if (!error && space.available != static_cast<std::uintmax_t>(-1)) return static_cast<std::int64_t>(space.available);
    struct statvfs stats {};
    // f_bavail counts the blocks open to ordinary users in units of f_frsize: 1000 blocks of 4096
    // bytes are 4096000 bytes. Widening both first keeps the product in 64 bits.
    if (::statvfs(folder.c_str(), &stats) == 0)
        return static_cast<std::int64_t>(stats.f_bavail) * static_cast<std::int64_t>(stats.f_frsize);
    return std::nullopt;
}

namespace {

// The command's body: the steps of gathering, on the main thread.
DiagnosticsReport diagnosticsReport(Studio& studio, const std::vector<DiagnosticsLogEntry>& log) {
    StudioStore& store = *studio.store;
    // Built once and shared by the log lines and the failure groups, so both are redacted with the
    // same known strings.
    const Redaction redaction(redactionStrings(store, redactedSearches));
    // The namespace is needed: the variable hides the function of the same name from its own
    // initializer on.
    const TelemetrySettings telemetry = tarnix::telemetry(store);
    const Date windowStart{Date::now().secondsSince1970 - windowSeconds};

    DiagnosticsReport report;
    report.settings = gatherSettings(studio, telemetry);
    report.log = logLines(log, redaction);
    report.made = internetTime(Date::now());
    const auto& diagnosticsHost = studio.telemetry.diagnosticsHost;
    const auto& telemetryHost = studio.telemetry.host;
    // The diagnostics host comes first and the telemetry host stands in for it; with neither the
    // text is empty. The build below follows the same order.
    report.app = Redaction::paths(diagnosticsHost ? diagnosticsHost->app : telemetryHost ? telemetryHost->app : "");
    report.build = Redaction::paths(diagnosticsHost ? diagnosticsHost->build
                                    : telemetryHost ? telemetryHost->build
                                                    : "");
    report.platform = platformName;
    report.os = Redaction::paths(operatingSystemVersion());
    // Only the diagnostics host knows the chip and the model, so without it both are empty.
    report.machine.chip = Redaction::paths(diagnosticsHost ? diagnosticsHost->chip : "");
    report.machine.model = Redaction::paths(diagnosticsHost ? diagnosticsHost->model : "");
    // sysconf() returns -1 when it cannot tell, which max() turns into 1 core.
    report.machine.cores = std::max<long>(1, ::sysconf(_SC_NPROCESSORS_ONLN));
    report.machine.memoryBytes =
        static_cast<std::int64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
    report.machine.freeDiskBytes = availableDiskBytes(studio);
    report.install = telemetry.install;
    report.schema = schemaVersion(store);
    report.footage = footage(store);
    report.stages = stageCounts(store);
    report.failures = failureGroups(studio, redaction);
    // The time window limits only these latency rows; the indexing figures below are limited by a
    // number of runs instead.
    report.latency = latencyRows(diagnosticTimings(store, windowStart));
    report.indexing = indexingThroughput(recentTimings(store, "index_clip", DiagnosticsReport::throughputRows));
    report.proxy = measureProxyCoverage(studio);
    return report;
}

} // namespace

// The lambda may borrow its arguments because the report is returned from this same call.
DiagnosticsReport diagnostics(Studio& studio, const std::vector<DiagnosticsLogEntry>& log) {
    return runCommand(studio, "diagnostics", std::nullopt, [&] { return diagnosticsReport(studio, log); });
}

} // namespace tarnix
