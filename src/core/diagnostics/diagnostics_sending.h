#pragma once

#include <functional>
#include <future>
#include <string>
#include <string_view>

#include "domain/base/error.h"
#include "domain/reports/diagnostics_report.h"

namespace tarnix {

class Studio;

// Support's address, named in the sentences of a refused report.
inline constexpr std::string_view supportAddress = "support@tarnix.app";

// The report service did not take the report: its HTTP status (0 without
// one), or no report address is set.
class DiagnosticsError : public Error {
public:
    enum class Kind { refused, noAddress };

    static DiagnosticsError refused(int status);
    static DiagnosticsError noAddress();

    Kind kind() const { return kind_; }
    int status() const { return status_; }

private:
    DiagnosticsError(Kind kind, int status, const std::string& sentence)
        : Error(sentence), kind_(kind), status_(status) {}
    Kind kind_;
    int status_;
};

// The request body: the report's identity fields, its text form and the
// first 4000 characters of the message, keys sorted.
std::string diagnosticsBody(const DiagnosticsReport& report, std::string_view message);

// The command "send_diagnostics": posts the report as shown, with the
// user's message, to "api/support/diagnostics" below the report address,
// off the main thread, and returns at once. Back on the main thread, once
// the command's run (the whole send) is recorded, `then` gets the reference
// the service filed the report under, or throws DiagnosticsError, or
// PostError when no answer came; not when the studio has gone meanwhile.
void sendDiagnostics(Studio& studio, const DiagnosticsReport& report, std::string_view message,
                     std::function<void(Studio&, std::future<std::string>)> then);

} // namespace tarnix
