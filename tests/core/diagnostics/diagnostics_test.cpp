/*
 * Checks the diagnostics report from gathering to sending. A snapshot is taken from a studio with
 * known clips and log lines, and the figures in it are also tested on their own with small
 * hand-made inputs. Sending goes through a fake poster whose answers the tests choose, and the
 * outcome comes back on the service's queue, so that queue must be drained before a result can be
 * read. The timing rows in the store show when a run began and ended.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/diagnostics/diagnostics_gathering.h"
#include "core/diagnostics/diagnostics_sending.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/diagnostics/this_machine.h"
#include "core/diagnostics/usage_sending.h"
#include "domain/base/json.h"
#include "media/report_poster.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/diagnostics.h"
#include "store/projects.h"
#include "store/saved_searches.h"
#include "store/telemetry.h"
#include "store/usage.h"
#include "support/fake_report_poster.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

class DiagnosticsTest : public ::testing::Test {
protected:
    // Declared before the service, whose initialiser copies this pointer into the adapters. Test
    // and studio then share one poster, so the test can set answers and read what was posted.
    std::shared_ptr<testing::FakeReportPoster> poster = std::make_shared<testing::FakeReportPoster>();
    testing::StudioService service{[this] {
        StudioAdapters adapters = testing::plainAdapters();
        adapters.poster = poster;
        return adapters;
    }()};
    Studio& studio = service.studio;

    // The command's outcome, once it has come back.
    using Outcome = std::shared_ptr<std::optional<std::future<std::string>>>;
    // The callback may run after this function has returned, so it shares ownership of the
    // outcome. The optional stays empty until the command comes back; the future inside then holds
    // either the reference or the error.
    Outcome startSending(const DiagnosticsReport& report, std::string_view message) {
        auto outcome = std::make_shared<std::optional<std::future<std::string>>>();
        sendDiagnostics(studio, report, message,
                        [outcome](Studio&, std::future<std::string> reference) { *outcome = std::move(reference); });
        return outcome;
    }
    // Drains the queue until the callback has filled the outcome, then moves the future out, so
    // call it once for each outcome.
    std::future<std::string> awaited(const Outcome& outcome) {
        EXPECT_TRUE(testing::drainUntil(service.queue, [&] { return outcome->has_value(); }));
        return std::move(outcome->value());
    }
    // get() rethrows an error stored in the future, which is how the tests below catch a
    // DiagnosticsError.
    std::string send(const DiagnosticsReport& report, std::string_view message) {
        return awaited(startSending(report, message)).get();
    }
};

TEST_F(DiagnosticsTest, GathersARedactedSnapshot) {
    const Project project = createProject(*studio.store, "Anna Berg wedding", {}, true);
    // Both clips fail with the same text, so the report must join them into one failure group that
    // counts two clips.
    for (const char* path : {"/footage/a.mov", "/footage/b.mov"}) {
        const auto clip = addClip(*studio.store, project.id, path, std::nullopt, MediaKind::video, 10);
        setAudioState(*studio.store, clip->id, IndexState::failed, std::string("read /footage/x.mov: -12345 ENOENT"));
    }
    std::vector<DiagnosticsLogEntry> log;
    for (int i = 0; i < 250; ++i)
        log.push_back(
            {Date{1.0 * i}, "commands", i == 249 ? "search 84.2ms Anna Berg wedding" : "line " + std::to_string(i)});

    const DiagnosticsReport report = diagnostics(studio, log);
    EXPECT_EQ(report.platform, "linux");
    // The system's name passes the path redaction whole.
    EXPECT_EQ(report.os, operatingSystemVersion());
    EXPECT_EQ(report.os.find("<path>"), std::string::npos) << report.os;
    EXPECT_TRUE(report.app.empty());
    EXPECT_TRUE(report.machine.chip.empty());
    EXPECT_GT(report.machine.cores, 0);
    EXPECT_GT(report.machine.memoryBytes, 0);
    EXPECT_TRUE(report.machine.freeDiskBytes);
    EXPECT_EQ(report.install, telemetry(*studio.store).install);
    EXPECT_EQ(report.settings.speechLanguage, "auto");
    EXPECT_FALSE(report.settings.stacksOnIndex);
    EXPECT_EQ(report.footage.clips, 2);
    ASSERT_EQ(report.log.size(), 200u);
    EXPECT_TRUE(report.log.front().ends_with("commands line 50"));
    EXPECT_TRUE(report.log.back().ends_with("commands search 84.2ms"));
    ASSERT_EQ(report.failures.size(), 1u);
    const auto& group = report.failures[0];
    EXPECT_EQ(group.stages, std::vector<std::string>{"audio"});
    EXPECT_EQ(group.reason, "Tarnix couldn't read the audio in <file>.");
    // The codes are picked out of the raw error text and kept, while the path beside them doesn't
    // reach the reason.
    EXPECT_EQ(group.codes, (std::vector<std::string>{"-12345", "ENOENT"}));
    EXPECT_EQ(group.clips, 2);
    EXPECT_NO_THROW(report.json(false));
    EXPECT_EQ(report.made.size(), 20u);

    // The app version is empty until a host is set. Once diagnosticsHost is set too, it wins over
    // the telemetry host: "2.1 (6)" instead of "2.0 (5)".
    studio.telemetry.host = TelemetryHost{"", "2.0 (5)", "release"};
    EXPECT_EQ(diagnostics(studio, {}).app, "2.0 (5)");
    studio.telemetry.diagnosticsHost = thisMachine("2.1 (6)", "release");
    const DiagnosticsReport hosted = diagnostics(studio, {});
    EXPECT_EQ(hosted.app, "2.1 (6)");
    EXPECT_TRUE(hosted.log.empty());
}

TEST(DiagnosticsFigures, GroupLatencyAndMeasureThroughput) {
    const auto rows =
        latencyRows({{"search", 10, {}}, {"index_clip", 5, {}}, {"add_range", 3, {}}, {"search", 30, {}}});
    // Four runs give two rows: index_clip is left out, the two searches are joined, and add_range
    // comes first although it ran later.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (DiagnosticsReport::Latency{"add_range", 1, 3, 3}));
    // The searches took 10 and 30 ms, and both figures are times that were measured, not their
    // mean of 20.
    EXPECT_EQ(rows[1], (DiagnosticsReport::Latency{"search", 2, 10, 30}));
    EXPECT_TRUE(latencyRows({{"index_clip", 5, {}}}).empty());

    // 120 seconds of footage indexed in 60000 ms, or 60 seconds, is 120 / 60 = 2.0 times real
    // time.
    const auto one = indexingThroughput({{60000, "dur=120 frames=3 lanes=2"}});
    EXPECT_EQ(one.clips, 1);
    EXPECT_EQ(one.footageSeconds, 120);
    EXPECT_EQ(one.medianRealtime, 2.0);
    EXPECT_EQ(one.lanes, 2);
    const auto untimed =
        indexingThroughput({{0, "dur=120 lanes=2"}, {10, "dur=0"}, {10, "frames=3"}, {10, {}}, {10, "dur=abc"}});
    // Just one of the five runs counts, as the others have a length that is zero, absent or not a
    // number. With 0 ms on the clock it yields no speed, so the median stays empty rather than
    // dividing by zero.
    EXPECT_EQ(untimed.clips, 1);
    EXPECT_FALSE(untimed.medianRealtime);
    const auto speeds = indexingThroughput({{1000, "dur=1"}, {1000, "dur=2"}, {1000, "dur=3"}, {1000, "dur=4 dur=9"}});
    // With an even number of speeds the two in the middle are averaged: (2 + 3) / 2 = 2.5.
    EXPECT_EQ(speeds.medianRealtime, 2.5);
    EXPECT_EQ(indexingThroughput({}), DiagnosticsReport::Throughput{});
}

TEST(DiagnosticsFigures, ReadTheProcessorName) {
    // The key may be padded with a tab, and the name ends at its line's end, without the flags
    // that follow.
    EXPECT_EQ(cpuModelName("processor\t: 0\nmodel name\t: AMD Ryzen 7\nflags : x\n"), "AMD Ryzen 7");
    EXPECT_FALSE(cpuModelName("processor : 0\n"));
}

TEST(DiagnosticsFigures, NameTheSystemWithoutAWordARedactionTakesForAPath) {
    struct Case {
        const char* osRelease;
        std::optional<std::string> name;
    };
    // "GNU/Linux" has a slash that a redaction would take for a path, so it is cut from the name.
    // PRETTY_NAME is found on any line and in either kind of quotes. When it is empty, or nothing
    // is left after the cut, there is no name at all, and NAME is not used in its place.
    const Case cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
         "Debian 12 (bookworm)"},
        {"NAME=\"Ubuntu\"\nPRETTY_NAME=\"Ubuntu 22.04.4 LTS\"\n", "Ubuntu 22.04.4 LTS"},
        {"PRETTY_NAME='Fedora Linux 39 (Workstation Edition)'", "Fedora Linux 39 (Workstation Edition)"},
        {"PRETTY_NAME=\"\"\nNAME=Debian\n", std::nullopt},
        {"PRETTY_NAME=\"GNU/Linux\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(systemName(c.osRelease), c.name) << c.osRelease;
}

TEST_F(DiagnosticsTest, SendsTheReportAndAnswersTheReference) {
    DiagnosticsReport report;
    report.app = "1.4 (210)";
    // The inner catch checks the sentence and rethrows; without the rethrow, EXPECT_THROW would
    // see no exception and fail.
    EXPECT_THROW(
        {
            try {
                send(report, "hi");
            } catch (const DiagnosticsError& error) {
                EXPECT_STREQ(error.what(), "No report address is set, so nothing was sent.");
                throw;
            }
        },
        DiagnosticsError);
    EXPECT_EQ(poster->count(), 0u);

    studio.telemetry.host = TelemetryHost{"http://127.0.0.1:9/", "1.4 (210)", "release"};
    poster->answer({201, R"({"reference":"R-17"})"});
    // The message is 5000 characters long, and the body below must hold the first 4000 of them.
    EXPECT_EQ(send(report, std::string(5000, 'm')), "R-17");
    const auto sent = poster->to("api/support/diagnostics");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url, "http://127.0.0.1:9/api/support/diagnostics");
    // The user agent carries the version without the build number: "1.4 (210)" becomes
    // "Tarnix/1.4".
    EXPECT_EQ(sent[0].userAgent, "Tarnix/1.4");
    const auto body = parseJson(sent[0].json);
    EXPECT_EQ(body["message"], std::string(4000, 'm'));
    EXPECT_EQ(body["text"], report.text());
    EXPECT_EQ(body["v"], 1);

    struct Case {
        PostAnswer answer;
        std::string sentence;
    };
    const std::string otherwise = "The report didn't go through. Save it and email it to support@tarnix.app instead.";
    // An answer counts only with a success status and a reference that is a string. So 200 with a
    // number, 204 with no body and 500 with a well-formed reference all end in the same sentence,
    // while 429 has its own.
    for (const Case& c : {Case{{200, R"({"reference":7})"}, otherwise}, Case{{204, ""}, otherwise},
                          Case{{500, R"({"reference":"x"})"}, otherwise},
                          Case{{429, ""},
                               "Too many reports from this computer. Try again later, or save the report and email "
                               "it to support@tarnix.app."}}) {
        poster->answer(c.answer);
        try {
            send(report, "");
            // Reached only if send returned a reference, which none of these answers may lead to.
            ADD_FAILURE() << c.answer.status;
        } catch (const DiagnosticsError& error) {
            EXPECT_EQ(error.what(), c.sentence);
            EXPECT_EQ(error.status(), c.answer.status);
        }
    }
    service.queue.drain();
    // One attempt without an address, one that succeeded and four refused ones make six.
    EXPECT_EQ(recentTimings(*studio.store, "send_diagnostics", 10).size(), 6u) << "every attempt is recorded";
}

TEST_F(DiagnosticsTest, TheSendLeavesTheMainThreadFreeAndItsRunCoversTheWait) {
    studio.telemetry.host = TelemetryHost{"http://127.0.0.1:9/", "1.4 (210)", "release"};
    poster->answer({201, R"({"reference":"R-18"})"});
    // Held posts stay unanswered until release, which keeps the command in the middle of its wait
    // while the test looks around.
    poster->hold();
    const Outcome outcome = startSending(DiagnosticsReport{}, "");
    ASSERT_TRUE(testing::drainUntil(service.queue, [&] { return poster->waiting() == 1; }));
    bool ran = false;
    // This can run only if the queue isn't blocked by the waiting post.
    service.queue.post([&] { ran = true; });
    EXPECT_TRUE(testing::drainUntil(service.queue, [&] { return ran; })) << "other work runs meanwhile";
    EXPECT_TRUE(recentTimings(*studio.store, "send_diagnostics", 1).empty()) << "the run is still open";

    poster->release();
    EXPECT_EQ(awaited(outcome).get(), "R-18");
    // Drained once more before the timing is read, so that work still queued after the answer has
    // run.
    service.queue.drain();
    EXPECT_EQ(recentTimings(*studio.store, "send_diagnostics", 1).size(), 1u);
}

} // namespace
} // namespace tarnix
