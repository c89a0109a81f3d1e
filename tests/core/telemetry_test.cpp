/*
 * Runs usage reports, crash reports and the telemetry notice through a fixture studio whose poster
 * records posts instead of sending them. A test launches telemetry, changes the user's choices or
 * runs commands, and drains the service queue, because sends are queued work. It then compares the
 * recorded posts with what the store says was sent, held or still pending. The poster's status is
 * the switch between delivery and refusal, and the store may move on only after a delivery.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "core/diagnostics/crash_reports.h"
#include "core/diagnostics/report_requests.h"
#include "core/diagnostics/usage_sending.h"
#include "core/studio/command_runner.h"
#include "domain/base/json.h"
#include "store/telemetry.h"
#include "studio_fixture.h"
#include "support/deadline.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// The report service as the studio sees it: answers every post with the
// status set last and keeps what was posted where.
class RecordingPoster final : public ReportPoster {
public:
    struct Post {
        std::string url;
        std::string json;
    };

    // Records the post before answering, so refused posts are seen by the tests as well. The list
    // and its mutex are mutable because the interface is const.
    PostAnswer post(const std::string& url, const std::string& json, const std::string&,
                    std::chrono::milliseconds) const override {
        std::lock_guard lock(mutex);
        posts.push_back({url, json});
        return {status, ""};
    }
    // Returns copies, so a result stays valid while more posts arrive. Matching the end of the
    // address makes the endpoint irrelevant.
    std::vector<Post> to(std::string_view path) const {
        std::lock_guard lock(mutex);
        std::vector<Post> found;
        for (const Post& post : posts)
            if (post.url.ends_with(path)) found.push_back(post);
        return found;
    }

    int status = 204;
    mutable std::vector<Post> posts;
    mutable std::mutex mutex;
};

StudioAdapters posting(std::shared_ptr<RecordingPoster> poster) {
    StudioAdapters adapters = testing::plainAdapters();
    adapters.poster = std::move(poster);
    return adapters;
}

class TelemetryTest : public ::testing::Test {
protected:
    // Must stand before the service, whose initializer passes this pointer on to the studio's
    // adapters.
    std::shared_ptr<RecordingPoster> poster = std::make_shared<RecordingPoster>();
    testing::StudioService service{posting(poster)};
    Studio& studio = service.studio;

    // Draining runs the work that the start queued, so the "installed" event has already been
    // posted when this returns. An empty endpoint stands for having no report address.
    void launch(std::string endpoint = "http://127.0.0.1:9/") {
        startTelemetry(studio, TelemetryHost{std::move(endpoint), "1.0 (1)", "release"});
        service.queue.drain();
    }
    // Work that is run can queue more work, so one drain may not be enough; the loop ends when a
    // drain finds nothing to run.
    void settle() {
        while (service.queue.drain() > 0) {}
    }
    // Carries a file path so that the crash test can see it replaced, and a number so that it can
    // see other values kept.
    std::string payload(std::string_view text = "{\"path\":\"/home/u/a.mov\",\"n\":3}") { return std::string(text); }
};

TEST_F(TelemetryTest, WithoutAReportAddressNothingLeavesAndCrashesAreHeld) {
    launch("");
    // Far shorter than the sleep below, so a delayed send would have had time to come due and the
    // empty list of posts means something.
    studio.telemetry.soonDelay = 1ms;
    setTelemetry(studio, true, true);
    for (int i = 0; i < 10; ++i) runCommand(studio, "search", std::string("q"), [] {});
    // Crash reports are allowed here but have nowhere to go, so the payload is held and not
    // dropped.
    sendCrashReport(studio, payload());
    std::this_thread::sleep_for(20ms);
    settle();
    EXPECT_TRUE(poster->posts.empty());
    EXPECT_EQ(heldCrashes(*studio.store).size(), 1u);
    EXPECT_EQ(telemetry(*studio.store).sentThrough, std::nullopt);
    EXPECT_FALSE(telemetryPending(*studio.store));
    EXPECT_FALSE(installReported(*studio.store));
}

TEST_F(TelemetryTest, PostsCountAsDeliveredOnlyForSuccessStatuses) {
    launch();
    // The launch has already posted, so later counts are taken relative to this.
    const std::size_t posted = poster->posts.size();
    // Success means the 2xx range: 204 and 201 deliver, while 304 and 500 do not, even though the
    // service answered.
    for (auto [status, delivered] : {std::pair{204, true}, {201, true}, {304, false}, {500, false}}) {
        poster->status = status;
        EXPECT_EQ(postJSON(studio, "{}", "api/usage"), delivered) << status;
    }
    EXPECT_EQ(poster->posts.back().url, "http://127.0.0.1:9/api/usage");
    // A slash is added where the endpoint lacks one; the launch address ends in a slash and must
    // not get a second.
    EXPECT_EQ(reportURL("https://r.example", "api/crash"), "https://r.example/api/crash");
    studio.telemetry.host->endpoint = "http://reports.example.com";
    EXPECT_FALSE(postJSON(studio, "{}", "api/usage")) << "plain http off this computer is never tried";
    // The four posts of the loop; the last attempt was turned down before it reached the poster.
    EXPECT_EQ(poster->posts.size(), posted + 4);
}

TEST_F(TelemetryTest, AnsweringTheNoticeSendsUsageAndEventsOnce) {
    launch();
    ASSERT_EQ(poster->to("api/usage").size(), 1u) << "installed goes out before the notice is answered";
    EXPECT_NE(poster->posts[0].json.find("\"event\":\"installed\""), std::string::npos);
    EXPECT_TRUE(installReported(*studio.store));

    setTelemetry(studio, true, false);
    settle();
    const auto usage = poster->to("api/usage");
    // The first of the two is the "installed" event from the launch, so the usage report is at
    // index 1.
    ASSERT_EQ(usage.size(), 2u);
    const auto report = parseJson(usage[1].json);
    EXPECT_EQ(report["platform"], "linux");
    EXPECT_EQ(report["app"], "1.0 (1)");
    EXPECT_TRUE(telemetry(*studio.store).sentThrough);

    // Turning usage off afterwards posts "opted_out" once, and no report.
    setTelemetry(studio, false, false);
    settle();
    const auto after = poster->to("api/usage");
    ASSERT_EQ(after.size(), 3u);
    EXPECT_NE(after[2].json.find("\"event\":\"opted_out\""), std::string::npos);
    EXPECT_FALSE(telemetryPending(*studio.store));
    EXPECT_FALSE(sendUsageReport(studio)) << "the loop ends at its next send";
}

TEST_F(TelemetryTest, AnUndeliveredReportLeavesTheSentDayAlone) {
    launch();
    // Set after the launch, so the "installed" event still got through and just the report is
    // refused.
    poster->status = 500;
    setTelemetry(studio, true, true);
    settle();
    EXPECT_FALSE(telemetry(*studio.store).sentThrough);
    poster->status = 204;
    // Sending again after the refusal must deliver the report and only now record the day as sent.
    EXPECT_TRUE(sendUsageReport(studio));
    EXPECT_TRUE(telemetry(*studio.store).sentThrough);
}

TEST_F(TelemetryTest, CrashReportsWaitForTheNoticeAndFollowTheChoice) {
    launch();
    for (int i = 0; i < 12; ++i) sendCrashReport(studio, payload());
    sendCrashReport(studio, "not json");
    // Thirteen were offered: the one that isn't JSON is rejected, and the twelve others are cut to
    // the limit of ten.
    EXPECT_EQ(heldCrashes(*studio.store).size(), 10u);
    EXPECT_TRUE(poster->to("api/crash").empty());

    poster->status = 500;
    setTelemetry(studio, false, true);
    settle();
    EXPECT_EQ(poster->to("api/crash").size(), 1u) << "a refused report stops the pass";
    // The refused report itself stays held too, so nothing is lost until the service accepts it.
    EXPECT_EQ(heldCrashes(*studio.store).size(), 10u);

    poster->status = 204;
    sendCrashReports(studio);
    EXPECT_TRUE(heldCrashes(*studio.store).empty());
    const auto body = parseJson(poster->to("api/crash").back().json);
    // The path inside the payload is replaced before sending, while the number passes through
    // unchanged.
    EXPECT_EQ(body["report"], parseJson(R"({"path":"<path>","n":3})"));
    EXPECT_EQ(body["platform"], "linux");
    EXPECT_TRUE(body["recent"].is_array());

    setTelemetry(studio, false, false);
    settle();
    // Counted after settling, so a post queued by the change of choice can't be mistaken for a
    // crash report.
    const auto posted = poster->posts.size();
    sendCrashReport(studio, payload());
    EXPECT_EQ(poster->posts.size(), posted);
    EXPECT_TRUE(heldCrashes(*studio.store).empty()) << "crash reports off drops a new payload";
}

TEST_F(TelemetryTest, CountedCommandsSendOnceAfterTheLastOne) {
    launch();
    setTelemetry(studio, true, true);
    settle();
    const auto before = poster->to("api/usage").size();
    // Long enough that the delayed send is still waiting when settle returns, which the check for
    // pending relies on.
    studio.telemetry.soonDelay = 50ms;
    for (int i = 0; i < 10; ++i) runCommand(studio, "add_range", std::nullopt, [] {});
    runCommand(studio, "create_stack", std::nullopt, [] {});
    settle();
    EXPECT_TRUE(studio.telemetry.soon.pending());
    // Keeps a timer that never fires from hanging the test. The loop has to drain, because the
    // send goes through the service queue once the delay is over.
    const testing::Deadline deadline(5s);
    while (studio.telemetry.soon.pending() && !deadline.token().stop_requested()) {
        std::this_thread::sleep_for(5ms);
        service.queue.drain();
    }
    // Eleven commands share one send, since they all fall within the delay.
    EXPECT_EQ(poster->to("api/usage").size(), before + 1);
}

TEST_F(TelemetryTest, TheNoticeFiresOnceAfterTheFirstFind) {
    int fired = 0;
    // Set before the launch, so that a notice raised during the start would be counted as well.
    studio.onTelemetryNoticeDue = [&] { ++fired; };
    launch();
    runCommand(studio, "search", std::string("beach"), [] {});
    settle();
    EXPECT_EQ(fired, 0) << "one day of searching without a find";
    // Adding a range counts as the find that the search was missing.
    runCommand(studio, "add_range", std::nullopt, [] {});
    settle();
    EXPECT_EQ(fired, 1);
    runCommand(studio, "add_range", std::nullopt, [] {});
    settle();
    EXPECT_EQ(fired, 1) << "once per run";
    setTelemetry(studio, false, false);
    EXPECT_FALSE(telemetryNoticeDue(studio)) << "never again once answered";
}

TEST(UsageDayStart, ReadsThreeNumbersOnly) {
    const UserCalendar utc{"en_US", "UTC"};
    // 1741564800 is 20157 days of 86400 seconds after the start of 1970, hence midnight UTC.
    EXPECT_EQ(dayStart("2025-03-10", utc), Date{1741564800});
    // Parts that aren't numbers are skipped, which leaves 2025, 3 and 10; the month needs no
    // leading zero.
    EXPECT_EQ(dayStart("2025-3-x-10", utc), Date{1741564800});
    EXPECT_FALSE(dayStart("2025-03", utc));
    EXPECT_FALSE(dayStart("yesterday", utc));
}

} // namespace
} // namespace tarnix
