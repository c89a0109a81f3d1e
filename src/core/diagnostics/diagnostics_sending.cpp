/*
 * Posts a diagnostics report with the user's message to the report service and brings back the
 * reference it answers. sendDiagnostics copies what the post needs into a background task, whose
 * body checks the address, sends the JSON and reads the answer. Failures there are exceptions
 * carried by the future, so the callback meets them when it calls get().
 */
#include "core/diagnostics/diagnostics_sending.h"

#include <nlohmann/json.hpp>

#include "core/diagnostics/report_requests.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "domain/base/json.h"
#include "domain/base/text.h"
#include "media/report_poster.h"

namespace tarnix {

DiagnosticsError DiagnosticsError::refused(int status) {
    const std::string address(supportAddress);
    // 429 is HTTP's "Too Many Requests", the one status for which waiting helps; the others share
    // the general sentence.
    if (status == 429)
        return {Kind::refused, status,
                "Too many reports from this computer. Try again later, or save the report and email it to " + address +
                    "."};
    return {Kind::refused, status, "The report didn't go through. Save it and email it to " + address + " instead."};
}

DiagnosticsError DiagnosticsError::noAddress() {
    return {Kind::noAddress, 0, "No report address is set, so nothing was sent."};
}

std::string diagnosticsBody(const DiagnosticsReport& report, std::string_view message) {
    // The text is made valid before it is measured, because the boundaries below are byte offsets
    // into this copy.
    const std::string valid = validUTF8(message);
    const auto boundaries = graphemeBoundaries(valid);
    // There is one boundary more than there are characters: "abc" has 0, 1, 2 and 3. Cutting at a
    // boundary keeps a character made of several code points whole.
    const std::string cut = boundaries.size() - 1 > DiagnosticsReport::messageLimit
                                ? valid.substr(0, boundaries[DiagnosticsReport::messageLimit])
                                : valid;
    return writeJson({{"app", report.app},
                      {"build", report.build},
                      {"install", report.install},
                      {"message", cut},
                      {"os", report.os},
                      {"platform", report.platform},
                      {"text", report.text()},
                      {"v", 1}});
}

namespace {

// The command's body, off the main thread: posts the report and returns the
// reference the service answered.
std::string postDiagnostics(const std::optional<TelemetryHost>& host, const std::shared_ptr<const ReportPoster>& poster,
                            const DiagnosticsReport& report, const std::string& message, std::stop_token stop) {
    if (!host || !reportAddressTaken(host->endpoint) || !poster) throw DiagnosticsError::noAddress();
    // min() covers an app text that is empty or all spaces, where the search gives npos; the first
    // word is then empty.
    const std::size_t wordStart = std::min(report.app.find_first_not_of(' '), report.app.size());
    // "2.1 (57)" gives "2.1". Without a later space the length is far too large, and substr()
    // stops at the end of the text.
    const std::string firstWord = report.app.substr(wordStart, report.app.find(' ', wordStart) - wordStart);
    const PostAnswer answer =
        poster->post(reportURL(host->endpoint, "api/support/diagnostics"), diagnosticsBody(report, message),
                     "Tarnix/" + firstWord, reportTimeout, std::move(stop));
    if (answer.status < 200 || answer.status > 299) throw DiagnosticsError::refused(answer.status);
    try {
        const nlohmann::json parsed = parseJson(answer.body);
        if (parsed.is_object())
            if (auto reference = parsed.find("reference"); reference != parsed.end() && reference->is_string())
                return reference->get<std::string>();
    } catch (const DecodingError&) {}
    // Reached by a 2xx answer that is not JSON or has no "reference" text, so the error can carry
    // a status such as 200.
    throw DiagnosticsError::refused(answer.status);
}

} // namespace

void sendDiagnostics(Studio& studio, const DiagnosticsReport& report, std::string_view message,
                     std::function<void(Studio&, std::future<std::string>)> then) {
    const auto start = std::chrono::steady_clock::now();
    // The task owns copies of the report and the message, since the caller's may be gone before
    // the post runs.
    inBackground(
        studio,
        [host = studio.telemetry.host, poster = studio.adapters.poster, report, message = std::string(message)](
            std::stop_token stop) { return postDiagnostics(host, poster, report, message, std::move(stop)); },
        [start, then = std::move(then)](Studio& alive, std::future<std::string> reference) {
            finishCommand(alive, start, "send_diagnostics", std::nullopt);
            then(alive, std::move(reference));
        });
}

} // namespace tarnix
