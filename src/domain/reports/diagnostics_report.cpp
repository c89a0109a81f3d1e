/*
 * Renders a DiagnosticsReport in two forms, JSON for programs and aligned plain text for reading.
 * The text is built by one helper for each section, which appends finished lines to a shared
 * vector, so the order of the calls in text() is the layout of the page. Both forms print the
 * stored strings as they are, so redaction has to happen before a report is filled. The static
 * helpers need no report and work on the values passed to them.
 */
#include "domain/reports/diagnostics_report.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "domain/base/text.h"
#include "domain/reports/redaction.h"
#include "domain/reports/usage_report.h"

namespace tarnix {

namespace {

// Each stage line prints these four counts in this order. A state under another name is left out
// of the text but still reaches the JSON.
constexpr std::array<std::string_view, 4> stateOrder{"pending", "indexing", "indexed", "failed"};

// The unit changes at one hour, tested before rounding: 3599 seconds gives "60 min", 3600 gives
// "1.0 h", and anything under half a minute "0 min".
std::string duration(double seconds) {
    if (seconds < 3600) return format("%.0f min", seconds / 60);
    return format("%.1f h", seconds / 3600);
}

std::string onOff(bool on) { return on ? "on" : "off"; }

// The limit is tested before rounding: 12.34 gives "12.3 ms", 250.4 gives "250 ms" and 99.96 gives
// "100.0 ms".
std::string milliseconds(double ms) { return ms < 100 ? format("%.1f ms", ms) : format("%.0f ms", ms); }

// Text that already fills the width comes back whole, so a large value shifts its row instead of
// losing digits. The test also keeps the unsigned subtraction from wrapping.
std::string rightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const auto& part : parts) {
        // The address test is for empty leading parts: after one, the output is still empty though
        // a separator is due. The parts "" and "a" give ", a".
        if (!out.empty() || &part != &parts.front()) out += separator;
        out += part;
    }
    return out;
}

// Halves round away from zero, so 12.25 becomes 12.3.
double oneDecimal(double value) { return std::round(value * 10) / 10; }

std::string number(std::int64_t value) { return std::to_string(value); }

using Lines = std::vector<std::string>;

void addHeaderLines(const DiagnosticsReport& report, Lines& lines) {
    const DiagnosticsReport::Machine& machine = report.machine;
    lines.push_back("Tarnix diagnostics");
    lines.push_back("Made        " + report.made);
    lines.push_back("App         " + report.app + " " + report.build);
    lines.push_back("System      " + report.os + " (" + report.platform + ")");
    std::vector<std::string> names;
    // An empty name is skipped, so that a chip without a model gets no comma in front of it.
    for (const std::string* name : {&machine.model, &machine.chip})
        if (!name->empty()) names.push_back(*name);
    // Memory is divided by 2^30 and disk space below by 10^9: 17179869184 bytes of memory read "16
    // GB", while 500000000000 free bytes read "500.0 GB".
    lines.push_back("Machine     " + joined(names, ", ") + ", " + number(machine.cores) + " cores, " +
                    format("%.0f GB", static_cast<double>(machine.memoryBytes) / 1073741824.0) + " memory");
    lines.push_back("Free disk   " + (machine.freeDiskBytes
                                          ? format("%.1f GB", static_cast<double>(*machine.freeDiskBytes) / 1e9)
                                          : std::string("unknown")));
    lines.push_back("Install     " + report.install);
    lines.push_back("Schema      " + number(report.schema));
}

void addFootageLines(const Footage& footage, Lines& lines) {
    lines.push_back("");
    lines.push_back("Footage");
    lines.push_back("  " + number(footage.clips) + " clips: " + number(footage.videoClips) + " video, " +
                    number(footage.audioClips) + " audio, " + number(footage.photoClips) + " photo");
    lines.push_back("  " + duration(footage.seconds) + " (" + duration(footage.videoSeconds) + " video, " +
                    duration(footage.audioSeconds) + " audio)");
    // When some clips have no known size the sum is only a lower bound: 10 clips of which 8 have a
    // size read "at least 3.2 GB on disk".
    lines.push_back("  " + std::string(footage.clips != footage.bytesClips ? "at least " : "") +
                    format("%.1f GB", static_cast<double>(footage.bytes) / 1e9) + " on disk");
    lines.push_back("  " + number(footage.projects) + " projects, " + number(footage.stacks) + " stacks, " +
                    number(footage.selects) + " selects");
}

void addStageLines(const std::map<std::string, std::map<std::string, std::int64_t>>& stages, Lines& lines) {
    lines.push_back("");
    lines.push_back("Stages");
    // Walks the fixed order because the map would give the stages alphabetically. A stage missing
    // from the map gets no line, and one missing from stageOrder is not printed.
    for (std::string_view stage : DiagnosticsReport::stageOrder) {
        const auto states = stages.find(std::string(stage));
        if (states == stages.end()) continue;
        // Pads the name to ten columns, as in "visual    pending 0, indexing 0, indexed 12, failed
        // 1". Names in stageOrder must stay within ten characters, since the subtraction is
        // unsigned.
        std::string line = "  " + std::string(stage) + std::string(10 - stage.size(), ' ');
        std::vector<std::string> pieces;
        for (std::string_view state : stateOrder) {
            const auto count = states->second.find(std::string(state));
            pieces.push_back(std::string(state) + " " + number(count == states->second.end() ? 0 : count->second));
        }
        lines.push_back(line + joined(pieces, ", "));
    }
}

void addFailureLines(const std::vector<DiagnosticsReport::FailureGroup>& failures, Lines& lines) {
    lines.push_back("");
    lines.push_back("Failures");
    for (const auto& group : failures) {
        // Three clips that failed in audio and sync give "3 audio+sync: timed out [ENOENT]";
        // without codes the brackets are dropped too.
        std::string line = "  " + number(group.clips) + " " + joined(group.stages, "+") + ": " + group.reason;
        if (!group.codes.empty()) line += " [" + joined(group.codes, " ") + "]";
        lines.push_back(line);
    }
    if (failures.empty()) lines.push_back("  none");
}

void addIndexingLines(const DiagnosticsReport::Throughput& indexing, const DiagnosticsReport::ProxyCoverage& proxy,
                      Lines& lines) {
    lines.push_back("");
    // The heading gives the count stored in the report, not the throughputRows limit, so it can be
    // lower than 100.
    lines.push_back("Indexing (last " + number(indexing.clips) + " clips)");
    // A missing rate or lane count is put in words, so that it can't be taken for a measured 0.
    lines.push_back("  " + duration(indexing.footageSeconds) + " of footage, " +
                    (indexing.medianRealtime ? format("%.1fx realtime per clip", *indexing.medianRealtime)
                                             : std::string("no rate")) +
                    ", " + (indexing.lanes ? number(*indexing.lanes) + " at once" : std::string("lanes unknown")));
    lines.push_back("  proxy: " + number(proxy.covered) + " of " + number(proxy.clips) +
                    " indexed clips reviewable offline");
}

void addSettingsLines(const DiagnosticsReport::Settings& settings, Lines& lines) {
    lines.push_back("");
    lines.push_back("Settings");
    lines.push_back("  faces " + onOff(settings.faces) + ", people " + number(settings.people));
    lines.push_back("  packs " + (settings.packs.empty() ? std::string("none") : joined(settings.packs, ", ")) + ", " +
                    number(settings.projectsWithOwnPacks) + " projects with their own, " + number(settings.ownLabels) +
                    " own labels, " + number(settings.rules) + " rules");
    lines.push_back("  speech " + settings.speechLanguage + ", " + number(settings.projectsWithOwnLanguage) +
                    " projects with their own");
    lines.push_back("  usage " + onOff(settings.usage) + ", crashes " + onOff(settings.crashes) + ", notice " +
                    (settings.noticeShown ? "answered" : "not answered"));
    // Three answers are possible here: an unset value reads "not asked", which differs from a
    // plain "off".
    lines.push_back("  stacks after indexing " +
                    (settings.stacksOnIndex ? onOff(*settings.stacksOnIndex) : std::string("not asked")) +
                    ", prep notice " + onOff(settings.prepNotice));
    lines.push_back("  microphone " + std::string(settings.audioInputChosen ? "chosen" : "system default"));
}

void addLatencyLines(std::int64_t window, const std::vector<DiagnosticsReport::Latency>& latency, Lines& lines) {
    lines.push_back("");
    lines.push_back("Commands, last " + number(window) + " days (count, median, 90th percentile)");
    for (const auto& row : latency) {
        // Cutting to 24 and then padding to 24 gives every action the same width, which keeps the
        // number columns aligned; a name of 30 loses its last six.
        std::string action = row.action.substr(0, 24);
        action.resize(24, ' ');
        lines.push_back("  " + action + rightAligned(number(row.count), 6) + "  " +
                        rightAligned(milliseconds(row.medianMs), 9) + "  " + rightAligned(milliseconds(row.p90Ms), 9));
    }
    if (latency.empty()) lines.push_back("  none");
}

} // namespace

std::string DiagnosticsReport::json(bool pretty) const {
    // Every entry is a pair led by a string, which is what makes nlohmann::json build an object
    // from the braces. One entry of another shape would turn the whole list into an array.
    nlohmann::json machineObject = {{"chip", machine.chip},
                                    {"model", machine.model},
                                    {"cores", machine.cores},
                                    {"memory_bytes", machine.memoryBytes}};
    // An absent value leaves its key out instead of writing null, so a reader must take a missing
    // key as unknown. The other optionals below follow the same rule.
    if (machine.freeDiskBytes) machineObject["free_disk_bytes"] = *machine.freeDiskBytes;
    // Made an array explicitly, because a default json value is null and a report without failures
    // would then write null where a reader expects an empty list.
    nlohmann::json failureArray = nlohmann::json::array();
    for (const auto& group : failures)
        failureArray.push_back(
            {{"stages", group.stages}, {"reason", group.reason}, {"codes", group.codes}, {"clips", group.clips}});
    nlohmann::json latencyArray = nlohmann::json::array();
    for (const auto& row : latency)
        latencyArray.push_back(
            {{"action", row.action}, {"count", row.count}, {"median_ms", row.medianMs}, {"p90_ms", row.p90Ms}});
    nlohmann::json throughput = {{"clips", indexing.clips}, {"footage_seconds", indexing.footageSeconds}};
    if (indexing.medianRealtime) throughput["median_realtime"] = *indexing.medianRealtime;
    if (indexing.lanes) throughput["lanes"] = *indexing.lanes;
    nlohmann::json settingsObject = {{"faces", settings.faces},
                                     {"packs", settings.packs},
                                     {"projects_with_own_packs", settings.projectsWithOwnPacks},
                                     {"own_labels", settings.ownLabels},
                                     {"rules", settings.rules},
                                     {"people", settings.people},
                                     {"speech_language", settings.speechLanguage},
                                     {"projects_with_own_language", settings.projectsWithOwnLanguage},
                                     {"usage", settings.usage},
                                     {"crashes", settings.crashes},
                                     {"notice_shown", settings.noticeShown},
                                     {"prep_notice", settings.prepNotice},
                                     {"audio_input_chosen", settings.audioInputChosen}};
    if (settings.stacksOnIndex) settingsObject["stacks_on_index"] = *settings.stacksOnIndex;
    nlohmann::json stagesObject = nlohmann::json::object();
    // Copies every stage and state in the map, including those that the text leaves out.
    for (const auto& [stage, states] : stages) {
        stagesObject[stage] = nlohmann::json::object();
        for (const auto& [state, count] : states) stagesObject[stage][state] = count;
    }
    // The order of the entries here has no effect on the output, as nlohmann::json keeps object
    // keys sorted.
    const nlohmann::json object = {{"v", v},
                                   {"made", made},
                                   {"app", app},
                                   {"build", build},
                                   {"platform", platform},
                                   {"os", os},
                                   {"machine", machineObject},
                                   {"install", install},
                                   {"schema", schema},
                                   {"footage", footageJSON(footage)},
                                   {"stages", stagesObject},
                                   {"failures", failureArray},
                                   {"latency", latencyArray},
                                   {"indexing", throughput},
                                   {"proxy", {{"clips", proxy.clips}, {"covered", proxy.covered}}},
                                   {"settings", settingsObject},
                                   {"log", log}};
    return writeJson(object, JsonStyle{.pretty = pretty});
}

std::string DiagnosticsReport::text() const {
    std::vector<std::string> lines;
    addHeaderLines(*this, lines);
    addFootageLines(footage, lines);
    addStageLines(stages, lines);
    addFailureLines(failures, lines);
    addIndexingLines(indexing, proxy, lines);
    addSettingsLines(settings, lines);
    addLatencyLines(window, latency, lines);
    // An empty log drops the section with its heading, unlike failures and commands, which then
    // print "none".
    if (!log.empty()) {
        lines.push_back("");
        lines.push_back("Log, last " + number(static_cast<std::int64_t>(log.size())) + " lines");
        for (const auto& line : log) lines.push_back("  " + line);
    }

    // Every line ends in a newline, the last one included.
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// The values are taken by copy, so sorting leaves the caller's order alone. The test for no values
// must come first: the clamp below needs an upper bound of at least 0.
std::optional<std::pair<double, double>> DiagnosticsReport::percentiles(std::vector<double> milliseconds) {
    if (milliseconds.empty()) return std::nullopt;
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto n = static_cast<double>(milliseconds.size());
    const auto at = [&](double q) {
        // The rank ceil(q * n) counts from 1, hence the minus 1. For 10, 20, 30 and 40 the median
        // has rank 2 and is 20, and the 90th percentile has rank ceil(3.6) = 4 and is 40. The
        // result is one of the given values, rounded, with no averaging of the middle two.
        const double index = std::clamp(std::ceil(q * n) - 1, 0.0, n - 1);
        return oneDecimal(milliseconds[static_cast<std::size_t>(index)]);
    };
    return std::pair{at(0.5), at(0.9)};
}

// The pattern and the dropping of repeats live in Redaction, so a change there changes this result
// too.
std::vector<std::string> DiagnosticsReport::codes(std::string_view text) { return Redaction::codes(text); }

} // namespace tarnix
