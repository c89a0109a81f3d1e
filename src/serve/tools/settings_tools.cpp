/*
 * Answers tool calls about reports, sharing choices and history by passing the studio and the
 * call's JSON arguments to one small handler per tool. The table in settingsTools ties the tool
 * names to the handlers. The usage and diagnostics reports arrive as finished JSON text and go
 * through reportObject, while the other answers are built key by key. Undo and redo share
 * steppedTool, so both answer in the same shape.
 */
#include "serve/tools/settings_tools.h"

#include "core/diagnostics/diagnostics_gathering.h"
#include "core/diagnostics/usage_sending.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "core/studio/user_message.h"
#include "domain/base/json.h"
#include "domain/editorial/prep_outcome.h"
#include "store/outcomes.h"
#include "store/telemetry.h"

namespace tarnix::MCPTools {

namespace {

// A report the tool hands on whole keeps its own snake_case keys.
nlohmann::json reportObject(const std::string& json) {
    // Parsed JSON that is not an object, such as an array or a number, is replaced by {}.
    nlohmann::json parsed = parseJson(json);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

nlohmann::json usageReportTool(const nlohmann::json& arguments, Studio& studio) {
    // The report's json() gives text, so it is parsed again to nest in the answer as an object and
    // not as a quoted string.
    return reportObject(usageReport(studio, optionalString(arguments, "since")).json(false));
}

nlohmann::json diagnosticsTool(const nlohmann::json& arguments, Studio& studio) {
    const DiagnosticsReport report = diagnostics(studio, {});
    // Only the JSON value true asks for text; "true" or 1 compares unequal and gets the object
    // form. contains must come before the lookup, because operator[] on const JSON may not be
    // given a missing key.
    const bool asText = arguments.is_object() && arguments.contains("text") && arguments["text"] == true;
    if (asText) return {{"text", report.text()}};
    return reportObject(report.json(false));
}

nlohmann::json prepOutcomesTool(const nlohmann::json&, Studio& studio) {
    const PrepOutcomeCounts counts = PrepOutcomes::counts(outcomeEvents(*studio.store, std::nullopt));
    nlohmann::json answer = {{"waiting", counts.waiting()}};
    // An outcome with a count of zero still gets its key, so a reader need not treat a missing key
    // as zero.
    for (PrepOutcome outcome : allPrepOutcomes) answer[std::string(toText(outcome))] = counts[outcome];
    return answer;
}

nlohmann::json telemetryTool(const nlohmann::json&, Studio& studio) {
    const TelemetrySettings settings = telemetry(*studio.store);
    // sentThrough is null when the store has no value for it, so the answer has the same four keys
    // either way.
    return {{"usage", settings.usage},
            {"crashes", settings.crashes},
            {"shown", settings.shown},
            {"sentThrough", settings.sentThrough ? nlohmann::json(*settings.sentThrough) : nlohmann::json()}};
}

nlohmann::json setTelemetryTool(const nlohmann::json& arguments, Studio& studio) {
    // Both flags are read before anything is written, and setTelemetry takes them as a pair.
    // Changing one choice therefore means sending the current value of the other as well.
    const bool usage = requiredBool(arguments, "usage");
    const bool crashes = requiredBool(arguments, "crashes");
    setTelemetry(studio, usage, crashes);
    return ok();
}

// The answer says whether the step was taken. One that failed kept its
// place in the history, and its answer carries the sentence saying why, as
// a failed tool's text would.
nlohmann::json steppedTool(const std::optional<UndoRun>& run, std::string_view nothing) {
    // No run means no step was there to take, so the name is empty and the caller's sentence
    // becomes the error. The failure test must precede the success answer, since a failed run also
    // carries a name.
    if (!run) return {{"ok", false}, {"name", ""}, {"error", nothing}};
    if (run->failure) return {{"ok", false}, {"name", run->name}, {"error", userMessage(run->failure)}};
    return {{"ok", true}, {"name", run->name}};
}

nlohmann::json undoTool(const nlohmann::json&, Studio& studio) {
    return steppedTool(undoStep(studio), "There is nothing to undo.");
}

nlohmann::json redoTool(const nlohmann::json&, Studio& studio) {
    return steppedTool(redoStep(studio), "There is nothing to redo.");
}

} // namespace

Area settingsTools() {
    static constexpr Tool tools[] = {
        {"usage_report", usageReportTool},
        {"diagnostics", diagnosticsTool},
        {"prep_outcomes", prepOutcomesTool},
        {"telemetry", telemetryTool},
        {"set_telemetry", setTelemetryTool},
        {"undo", undoTool},
        {"redo", redoTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
