/*
 * Sends usage and diagnostics reports through the platform's real poster to a loopback service and
 * checks both directions: the request that arrives and the answer the caller gets. Each test first
 * sets the service's next answer, then calls a helper that drains the studio's queue until the
 * callback has run. The requests the service recorded are looked at last.
 */
#include <gtest/gtest.h>

#include <future>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/diagnostics/diagnostics_sending.h"
#include "core/diagnostics/report_requests.h"
#include "core/diagnostics/telemetry_state.h"
#include "domain/base/json.h"
#include "media/report_poster.h"
#include "platform/platform_adapters.h"
#include "support/loopback_service.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

// The studio with the platform's poster, against a report service on this
// computer.
struct ReportPostingTest : ::testing::Test {
    void SetUp() override {
        testing::quietLogs();
        // The base address ends in a slash, so the paths passed to postJSON start without one:
        // "api/usage" arrives as "/api/usage".
        studio.telemetry.host = TelemetryHost{reportService.url() + "/", "1.4 (210)", "release"};
    }

    bool delivered(std::string json, std::string_view path) {
        // Empty means no callback yet, which keeps a delivery that failed apart from one still
        // under way.
        std::optional<bool> answer;
        postJSON(studio, std::move(json), path, [&](Studio&, bool answered) { answer = answered; });
        EXPECT_TRUE(testing::drainUntil(service.queue, [&] { return answer.has_value(); }));
        return answer.value_or(false);
    }
    // Waits twice: the queue is drained until the callback hands over a future, then get() blocks
    // for the reference and rethrows what the sending failed with.
    std::string sendAndAwait(const DiagnosticsReport& report, std::string_view message) {
        std::optional<std::future<std::string>> reference;
        sendDiagnostics(studio, report, message,
                        [&](Studio&, std::future<std::string> answer) { reference = std::move(answer); });
        EXPECT_TRUE(testing::drainUntil(service.queue, [&] { return reference.has_value(); }));
        return reference.value().get();
    }

    // Declared before the studio service, so it is still listening while the studio is torn down.
    testing::LoopbackService reportService;
    testing::StudioService service{[] {
        StudioAdapters adapters = testing::plainAdapters();
        adapters.poster = Platform::reportPoster();
        return adapters;
    }()};
    Studio& studio = service.studio;
};

TEST_F(ReportPostingTest, DeliveredMeansASuccessStatus) {
    // Only the 204 counts as delivered; a 304 is no server error, yet it is reported as a failure
    // like the 500.
    for (auto [status, success] : {std::pair{204, true}, {304, false}, {500, false}}) {
        reportService.answer(status);
        EXPECT_EQ(delivered("{\"v\":1}", "api/usage"), success) << status;
    }
    const auto sent = reportService.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[0].head.starts_with("POST /api/usage HTTP/1.1"));
    EXPECT_EQ(sent[0].body, "{\"v\":1}");
}

TEST_F(ReportPostingTest, SendsDiagnosticsAndReadsTheReference) {
    DiagnosticsReport report;
    report.app = "1.4 (210)";
    reportService.answer(201, R"({"reference":"T-42","other":1})");
    // The message is cut to 4000 characters before it is sent, so 5000 go in and 4000 arrive. The
    // extra key in the answer is ignored.
    EXPECT_EQ(sendAndAwait(report, std::string(5000, 'x')), "T-42");
    const auto sent = reportService.requests().back();
    EXPECT_TRUE(sent.head.starts_with("POST /api/support/diagnostics HTTP/1.1"));
    // The version goes out without the build number: "1.4 (210)" becomes "1.4".
    EXPECT_NE(sent.head.find("User-Agent: Tarnix/1.4\r\n"), std::string::npos);
    EXPECT_EQ(parseJson(sent.body)["message"], std::string(4000, 'x'));

    // A success status is not enough: a reference that is a number and not a string makes the
    // sending fail.
    reportService.answer(200, R"({"reference":42})");
    EXPECT_THROW(sendAndAwait(report, ""), DiagnosticsError);
}

} // namespace
} // namespace tarnix
