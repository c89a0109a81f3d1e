/*
 * Checks what the studio reports about itself, and when: usage reports, one-time events, crash
 * reports and the notice that asks for consent. Each test starts telemetry against a fake poster,
 * changes the choice or runs commands, and lets the posts settle. It then looks at what was posted
 * and at what the store remembers, such as the day sent through and the held crashes. Posts run in
 * the background and their answers return on the service's queue, so nothing may be checked before
 * the queue has been drained. The notice tests write timing rows with chosen times, or set the
 * studio's clock, to spread searches over several days.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "core/diagnostics/crash_reports.h"
#include "core/diagnostics/report_requests.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/diagnostics/usage_sending.h"
#include "core/indexing/indexer.h"
#include "core/studio/command_runner.h"
#include "domain/base/json.h"
#include "domain/reports/usage_report.h"
#include "media/report_poster.h"
#include "store/studio_store.h"
#include "store/telemetry.h"
#include "store/usage.h"
#include "support/deadline.h"
#include "support/fake_report_poster.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

StudioAdapters posting(std::shared_ptr<testing::FakeReportPoster> poster) {
    StudioAdapters adapters = testing::plainAdapters();
    adapters.poster = std::move(poster);
    return adapters;
}

// Read from the system's clock, so it matches the studio's day only in tests that leave the wall
// clock unset.
std::string today() { return Usage::day(Date::now(), UserCalendar::current()); }

// The studio's wall clock reads `seconds` once it is set, the system's time
// before.
IndexerOptions wallClock(const std::atomic<double>& seconds) {
    // The lambda keeps a reference, so a later change of the number moves the studio's clock at
    // once, and the number must outlive the studio. Zero stands for "not set".
    IndexerOptions options;
    options.clock.wall = [&seconds] {
        const double set = seconds.load();
        return set != 0 ? Date{set} : Date::now();
    };
    return options;
}

// The poster and the wall clock are declared before the service, so they exist when it is built
// and are still there while it is torn down.
class TelemetryTest : public ::testing::Test {
protected:
    std::shared_ptr<testing::FakeReportPoster> poster = std::make_shared<testing::FakeReportPoster>();
    std::atomic<double> wall = 0;
    testing::StudioService service{posting(poster), wallClock(wall)};
    Studio& studio = service.studio;

    void launch(std::string endpoint = "http://127.0.0.1:9/") {
        startTelemetry(studio, TelemetryHost{std::move(endpoint), "1.0 (1)", "release"});
        settle();
    }
    // Until no post is under way and what the posts handed back has run.
    void settle() {
        // A callback run by the drain may start another post. That is why a drain that ran
        // anything asks for another round, and only an idle background with an empty queue ends
        // the wait.
        EXPECT_TRUE(
            testing::drainUntil(service.queue, [&] { return studio.background.idle() && service.queue.drain() == 0; }));
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void awaitWaitingPosts(int count) {
        ASSERT_TRUE(testing::drainUntil(service.queue, [&] { return poster->waiting() == count; }));
    }
    bool delivered(std::string_view path) {
        // The optional tells a post that never answered from one that answered false.
        std::optional<bool> answer;
        postJSON(studio, "{}", path, [&](Studio&, bool answered) { answer = answered; });
        settle();
        EXPECT_TRUE(answer.has_value()) << "every post answers";
        return answer.value_or(false);
    }
    // Returns whether the sending loop should go on, which is not the same as whether a report was
    // delivered.
    bool sendAndSettle() {
        std::optional<bool> goOn;
        sendUsageReport(studio, [&](Studio&, bool answer) { goOn = answer; });
        settle();
        EXPECT_TRUE(goOn.has_value()) << "every send answers";
        return goOn.value_or(false);
    }
    std::string payload(std::string_view text = "{\"path\":\"/home/u/a.mov\",\"n\":3}") { return std::string(text); }
};

TEST_F(TelemetryTest, WithoutAReportAddressNothingLeavesAndCrashesAreHeld) {
    launch("");
    // With the delay cut to 1 ms, a send triggered by the ten commands below would come due well
    // within the 20 ms sleep. The empty count of posts therefore means that none was tried.
    studio.telemetry.soonDelay = 1ms;
    setTelemetry(studio, true, true);
    for (int i = 0; i < 10; ++i) runCommand(studio, "search", std::string("q"), [] {});
    sendCrashReport(studio, payload());
    std::this_thread::sleep_for(20ms);
    settle();
    EXPECT_EQ(poster->count(), 0u);
    // The crash report isn't lost for want of an address: it stays in the store.
    EXPECT_EQ(heldCrashes(*studio.store).size(), 1u);
    EXPECT_EQ(telemetry(*studio.store).sentThrough, std::nullopt);
    EXPECT_FALSE(telemetryPending(*studio.store));
    EXPECT_FALSE(installReported(*studio.store));
}

TEST_F(TelemetryTest, PostsCountAsDeliveredOnlyForSuccessStatuses) {
    launch();
    const std::size_t posted = poster->count();
    // Only statuses in the 200s count as delivered; 304 is no error in HTTP, yet it counts as a
    // failure here.
    for (auto [status, success] : {std::pair{204, true}, {201, true}, {304, false}, {500, false}}) {
        poster->answer({status, ""});
        EXPECT_EQ(delivered("api/usage"), success) << status;
    }
    EXPECT_EQ(poster->to("api/usage").back().url, "http://127.0.0.1:9/api/usage");
    // The slash between address and path is added when the address lacks one, and not doubled when
    // it has one, as in the line above.
    EXPECT_EQ(reportURL("https://r.example", "api/crash"), "https://r.example/api/crash");
    studio.telemetry.host->endpoint = "http://reports.example.com";
    EXPECT_FALSE(delivered("api/usage")) << "plain http off this computer is never tried";
    // Four statuses, four posts: the refused address added none, though its callback still
    // answered false.
    EXPECT_EQ(poster->count(), posted + 4);
}

TEST_F(TelemetryTest, AnsweringTheNoticeSendsUsageAndEventsOnce) {
    launch();
    ASSERT_EQ(poster->to("api/usage").size(), 1u) << "installed goes out before the notice is answered";
    EXPECT_NE(poster->to("api/usage")[0].json.find("\"event\":\"installed\""), std::string::npos);
    EXPECT_TRUE(installReported(*studio.store));

    setTelemetry(studio, true, false);
    settle();
    const auto usage = poster->to("api/usage");
    // The installed event went out at launch and isn't repeated, so the choice adds just the
    // report.
    ASSERT_EQ(usage.size(), 2u);
    const auto report = parseJson(usage[1].json);
    EXPECT_EQ(report["platform"], "linux");
    EXPECT_EQ(report["app"], "1.0 (1)");
    EXPECT_EQ(telemetry(*studio.store).sentThrough, today());

    // Turning usage off afterwards posts "opted_out" once, and no report.
    setTelemetry(studio, false, false);
    settle();
    const auto after = poster->to("api/usage");
    ASSERT_EQ(after.size(), 3u);
    EXPECT_NE(after[2].json.find("\"event\":\"opted_out\""), std::string::npos);
    EXPECT_FALSE(telemetryPending(*studio.store));
    EXPECT_FALSE(sendAndSettle()) << "the loop ends at its next send";
}

TEST_F(TelemetryTest, AnUndeliveredReportLeavesTheSentDayAlone) {
    launch();
    // The refusal must leave the sent day empty. Otherwise the second send would take the day as
    // reported, and its usage would be lost.
    poster->answer({500, ""});
    setTelemetry(studio, true, true);
    settle();
    EXPECT_FALSE(telemetry(*studio.store).sentThrough);
    poster->answer({204, ""});
    EXPECT_TRUE(sendAndSettle());
    EXPECT_EQ(telemetry(*studio.store).sentThrough, today());
}

TEST_F(TelemetryTest, APostHoldsNeitherTheMainThreadNorItsOutcome) {
    launch();
    setTelemetry(studio, true, true);
    settle();
    // The report that just went out has moved the sent day to today. Setting it back gives the
    // next send something to report.
    setUsageSentThrough(*studio.store, std::string("2020-01-01"));

    poster->hold();
    std::optional<bool> goOn;
    sendUsageReport(studio, [&](Studio&, bool answer) { goOn = answer; });
    awaitWaitingPosts(1);
    bool ran = false;
    service.queue.post([&] { ran = true; });
    EXPECT_TRUE(testing::drainUntil(service.queue, [&] { return ran; })) << "other work runs meanwhile";
    // Neither the callback nor the sent day may move before the service has answered.
    EXPECT_FALSE(goOn);
    EXPECT_EQ(telemetry(*studio.store).sentThrough, "2020-01-01");

    poster->release();
    settle();
    EXPECT_EQ(goOn, true);
    EXPECT_EQ(telemetry(*studio.store).sentThrough, today());
}

TEST_F(TelemetryTest, TwoSendsStartedTogetherPostTheEventsOnce) {
    poster->hold();
    // Started by hand instead of through launch(), which would wait for the held post to finish.
    startTelemetry(studio, TelemetryHost{"http://127.0.0.1:9/", "1.0 (1)", "release"});
    awaitWaitingPosts(1);
    ASSERT_TRUE(studio.telemetry.eventsInFlight) << "the installed event is under way";
    std::optional<bool> second;
    // The second send finds the events under way and must not post them again. It answers without
    // waiting for the first, so one drain is enough.
    sendUsageReport(studio, [&](Studio&, bool goOn) { second = goOn; });
    service.queue.drain();
    EXPECT_EQ(second, true) << "skips the events and goes on: the notice is unanswered";
    EXPECT_EQ(poster->count(), 1u);

    poster->release();
    settle();
    EXPECT_EQ(poster->to("api/usage").size(), 1u);
    EXPECT_TRUE(installReported(*studio.store));
    EXPECT_FALSE(studio.telemetry.eventsInFlight);
}

TEST_F(TelemetryTest, TheFlushAtQuitEndsWithinItsTimeEvenWithAPostUnderWay) {
    launch();
    setTelemetry(studio, true, true);
    settle();
    // Set back so that both the send below and the flush have days to report.
    setUsageSentThrough(*studio.store, std::string("2020-01-01"));
    const std::size_t before = poster->to("api/usage").size();

    poster->hold();
    sendUsageReport(studio);
    awaitWaitingPosts(1);
    // The service answers neither post; the flush gives up on its own.
    flushTelemetry(studio, 50ms);
    // The two posts are the held one and the flush's own. Neither was answered, so the sent day
    // stays where it was.
    EXPECT_EQ(poster->to("api/usage").size(), before + 2);
    EXPECT_EQ(telemetry(*studio.store).sentThrough, "2020-01-01");
    // The flush's time limit must not stay behind and cut short later posts.
    EXPECT_FALSE(studio.telemetry.postDeadline);
}

TEST(ReportPosts, FreeingTheStudioStopsAPostUnderWay) {
    auto poster = std::make_shared<testing::FakeReportPoster>();
    // The post is held so that it is still under way when the inner block ends and frees the
    // service. The test's own pointer keeps the poster alive to be asked afterwards.
    poster->hold();
    {
        testing::StudioService service{posting(poster)};
        startTelemetry(service.studio, TelemetryHost{"http://127.0.0.1:9/", "1.0 (1)", "release"});
        ASSERT_TRUE(testing::drainUntil(service.queue, [&] { return poster->waiting() == 1; }));
    }
    EXPECT_EQ(poster->stopped(), 1);
}

TEST_F(TelemetryTest, CrashReportsWaitForTheNoticeAndFollowTheChoice) {
    launch();
    for (int i = 0; i < 12; ++i) sendCrashReport(studio, payload());
    sendCrashReport(studio, "not json");
    settle();
    // Twelve valid payloads came in, and no more than ten are held.
    EXPECT_EQ(heldCrashes(*studio.store).size(), 10u);
    EXPECT_TRUE(poster->to("api/crash").empty());

    poster->answer({500, ""});
    setTelemetry(studio, false, true);
    settle();
    EXPECT_EQ(poster->to("api/crash").size(), 1u) << "a refused report stops the pass";
    EXPECT_EQ(heldCrashes(*studio.store).size(), 10u);

    poster->answer({204, ""});
    // A new pass takes up the held reports. Each one leaves the store once it is delivered, so
    // none may be left.
    sendCrashReports(studio);
    settle();
    EXPECT_TRUE(heldCrashes(*studio.store).empty());
    const auto body = parseJson(poster->to("api/crash").back().json);
    // The path inside the payload is replaced before it leaves, while the number beside it is
    // kept.
    EXPECT_EQ(body["report"], parseJson(R"({"path":"<path>","n":3})"));
    EXPECT_EQ(body["platform"], "linux");
    EXPECT_TRUE(body["recent"].is_array());

    setTelemetry(studio, false, false);
    settle();
    const auto posted = poster->count();
    sendCrashReport(studio, payload());
    settle();
    EXPECT_EQ(poster->count(), posted);
    EXPECT_TRUE(heldCrashes(*studio.store).empty()) << "crash reports off drops a new payload";
}

TEST_F(TelemetryTest, CrashPayloadsGoOutOneAfterAnotherInTheOrderGiven) {
    launch();
    setTelemetry(studio, false, true);
    settle();
    poster->hold();
    // The numbers mark the order, which is then compared in both the posts and the held reports.
    for (int n = 1; n <= 3; ++n) sendCrashReport(studio, "{\"n\":" + std::to_string(n) + "}");
    awaitWaitingPosts(1);
    service.queue.drain();
    EXPECT_EQ(poster->to("api/crash").size(), 1u) << "the next waits for the one under way";

    // Refused, so each is held: in the order given.
    poster->answer({500, ""});
    // The answer is changed before the release, so the post already waiting is refused along with
    // the two after it.
    poster->release();
    settle();
    std::vector<nlohmann::json> reports;
    for (const auto& post : poster->to("api/crash")) reports.push_back(parseJson(post.json)["report"]["n"]);
    EXPECT_EQ(reports, (std::vector<nlohmann::json>{1, 2, 3}));
    std::vector<nlohmann::json> held;
    for (const HeldCrash& crash : heldCrashes(*studio.store))
        held.push_back(parseJson(std::string(crash.body.begin(), crash.body.end()))["report"]["n"]);
    // Had each refusal been stored in another order than it was posted, a later pass would send
    // the crashes out of turn.
    EXPECT_EQ(held, reports);
    EXPECT_TRUE(studio.telemetry.crashPayloads.empty());
}

TEST_F(TelemetryTest, CountedCommandsSendOnceAfterTheLastOne) {
    launch();
    setTelemetry(studio, true, true);
    settle();
    const auto before = poster->to("api/usage").size();
    // Long enough that the commands settle before it ends, even under a
    // sanitizer on a busy machine.
    studio.telemetry.soonDelay = 1s;
    for (int i = 0; i < 10; ++i) runCommand(studio, "add_range", std::nullopt, [] {});
    runCommand(studio, "create_stack", std::nullopt, [] {});
    settle();
    // Eleven commands have run and the send is still waiting. This shows that the count below was
    // not reached before the delay ended.
    EXPECT_TRUE(studio.telemetry.soon.pending());
    const testing::Deadline deadline(60s);
    // Polls until the timer has fired. The deadline ends the loop after 60 seconds, so a timer
    // that never fires fails the test instead of hanging it.
    while (studio.telemetry.soon.pending() && !deadline.token().stop_requested()) {
        std::this_thread::sleep_for(5ms);
        service.queue.drain();
    }
    settle();
    // Eleven counted commands lead to one post, not one for each.
    EXPECT_EQ(poster->to("api/usage").size(), before + 1);
}

TEST_F(TelemetryTest, TheNoticeFiresOnceAfterTheFirstFind) {
    int fired = 0;
    // Set before launch, so that a notice raised during the start is counted as well.
    studio.onTelemetryNoticeDue = [&] { ++fired; };
    launch();
    runCommand(studio, "search", std::string("beach"), [] {});
    settle();
    EXPECT_EQ(fired, 0) << "one day of searching without a find";
    // An add right after a search counts as a find, which makes the notice due without waiting for
    // more days.
    runCommand(studio, "add_range", std::nullopt, [] {});
    settle();
    EXPECT_EQ(fired, 1);
    runCommand(studio, "add_range", std::nullopt, [] {});
    settle();
    EXPECT_EQ(fired, 1) << "once per run";
    setTelemetry(studio, false, false);
    EXPECT_FALSE(telemetryNoticeDue(studio)) << "never again once answered";
}

TEST_F(TelemetryTest, ASearchOnAThirdDayRaisesTheNotice) {
    int fired = 0;
    studio.onTelemetryNoticeDue = [&] { ++fired; };
    const double day = 24 * 3600;
    const double now = Date::now().secondsSince1970;
    // Writes the row straight into the table, because a command would be stamped with the current
    // time. The connection is given back when the lambda returns, before the studio needs it.
    const auto timed = [&](std::string_view action, double at) {
        StudioStore::Guard conn = studio.store->connection();
        conn->run("INSERT INTO timing (action, ms, detail, at) VALUES (?, 5, 'harbour', ?)", {action, at});
    };
    // Searches on two earlier days: not due yet.
    timed("search", now - 3 * day);
    timed("search", now - 2 * day);
    // A second search on the same day, one minute later, adds no further day.
    timed("search", now - 2 * day + 60);
    launch();
    EXPECT_EQ(fired, 0);

    // The days are now three ago, two ago and today, which makes the third.
    runCommand(studio, "search", std::string("beach"), [] {});
    settle();
    EXPECT_EQ(fired, 1) << "a search on a third day is checked in full";
}

// Commands are timed on the studio's clock, so its days are the days the
// notice and the report count.
TEST_F(TelemetryTest, SearchesOnThreeDaysOfTheStudioClockRaiseTheNoticeOnTheThird) {
    int fired = 0;
    studio.onTelemetryNoticeDue = [&] { ++fired; };
    const UserCalendar calendar = UserCalendar::current();
    // Noon is far from both ends of the day, so no search can slip into a neighbouring date.
    const auto noonOf = [&](int day) { return calendar.startOfDay(2025, 3, day)->secondsSince1970 + 12 * 3600; };
    // Set before launch, or the start would read the system's time.
    wall = noonOf(10);
    launch();
    for (const int day : {10, 11, 12}) {
        wall = noonOf(day);
        runCommand(studio, "search", "harbour " + std::to_string(day), [] {});
        runCommand(studio, "search", "boats " + std::to_string(day), [] {});
        settle();
        // The notice comes with the third day and only once, although each day has two searches.
        EXPECT_EQ(fired, day == 12 ? 1 : 0) << "searches through March " << day;
    }

    setTelemetry(studio, true, false);
    settle();
    // The sent day follows the studio's clock too: it is March 12, not the system's date.
    EXPECT_EQ(telemetry(*studio.store).sentThrough, "2025-03-12");
    const auto report = parseJson(poster->to("api/usage").back().json);
    ASSERT_EQ(report["days"].size(), 3u) << report;
    for (const auto& day : report["days"]) EXPECT_EQ(day["searches"], 2) << day;
    EXPECT_EQ(report["days"][0]["day"], "2025-03-10");
}

TEST_F(TelemetryTest, TheNoticeCheckAfterASearchLeavesEarlierRowsUnread) {
    int fired = 0;
    studio.onTelemetryNoticeDue = [&] { ++fired; };
    const double day = 24 * 3600;
    const double now = Date::now().secondsSince1970;
    std::int64_t earlier = 0;
    {
        StudioStore::Guard conn = studio.store->connection();
        conn->run("INSERT INTO timing (action, ms, detail, at) VALUES ('search', 5, 'harbour', ?)", {now - day});
        // Read between the two inserts, since the next one replaces the last row id.
        earlier = conn->lastInsertRowId();
        conn->run("INSERT INTO timing (action, ms, detail, at) VALUES ('search', 5, 'boats', ?)", {now - day + 60});
    }
    launch();
    runCommand(studio, "search", std::string("beach"), [] {});
    settle();
    EXPECT_EQ(fired, 0) << "searches on two days";

    // Rewritten behind the checks' backs, one earlier row would now make a
    // third day: only a check that reads every row again could see it.
    {
        StudioStore::Guard conn = studio.store->connection();
        // The days in the table are now five ago, one ago and today, but the checks have counted
        // only two so far.
        conn->run("UPDATE timing SET at = ? WHERE id = ?", {now - 5 * day, earlier});
    }
    // A search needs a full check only if its day is new, and today was counted with the first
    // one.
    for (int i = 0; i < 3; ++i) runCommand(studio, "search", "beach " + std::to_string(i), [] {});
    runCommand(studio, "export_stack", std::nullopt, [] {});
    settle();
    EXPECT_EQ(fired, 0) << "searches on a day already counted, and a run that is no search, read nothing earlier";

    runCommand(studio, "add_range", std::nullopt, [] {});
    settle();
    EXPECT_EQ(fired, 1) << "an add may be a find, so it is checked in full";
}

TEST_F(TelemetryTest, AnAddWithNoSearchBeforeItInTheFindWindowLeavesEarlierRowsUnread) {
    int fired = 0;
    studio.onTelemetryNoticeDue = [&] { ++fired; };
    const double day = 24 * 3600;
    // Noon on the studio's clock, so that the searches of today all fall on
    // today.
    const double now = UserCalendar::current().startOfDay(Date::now()).secondsSince1970 + 12 * 3600;
    wall = now;
    std::int64_t earlier = 0;
    {
        StudioStore::Guard conn = studio.store->connection();
        conn->run("INSERT INTO timing (action, ms, detail, at) VALUES ('search', 5, 'harbour', ?)", {now - day});
        conn->run("INSERT INTO timing (action, ms, detail, at) VALUES ('search', 5, 'boats', ?)", {now - 700});
        earlier = conn->lastInsertRowId();
        // This row stays on today when the one before it is moved, so the move adds a day without
        // taking one away. At 650 seconds it is also just outside the ten-minute find window.
        conn->run("INSERT INTO timing (action, ms, detail, at) VALUES ('search', 5, 'gulls', ?)", {now - 650});
    }
    launch();
    EXPECT_EQ(fired, 0) << "searches on two days";

    // As above, only a check that reads every row again could see the third
    // day this makes.
    {
        StudioStore::Guard conn = studio.store->connection();
        conn->run("UPDATE timing SET at = ? WHERE id = ?", {now - 5 * day, earlier});
    }
    // With no search in the window these adds can't be finds, so no full check is made and the
    // moved row goes unnoticed.
    for (int i = 0; i < 3; ++i) runCommand(studio, "add_range", std::nullopt, [] {});
    settle();
    EXPECT_EQ(fired, 0) << "adds ten minutes after the last search find nothing, and read nothing earlier";

    runCommand(studio, "search", std::string("beach"), [] {});
    settle();
    EXPECT_EQ(fired, 0) << "a search on a day already counted";
    // The clock hasn't moved since the search above, so this add falls inside the window. The full
    // check it starts also sees the moved row.
    runCommand(studio, "add_range", std::nullopt, [] {});
    settle();
    EXPECT_EQ(fired, 1) << "an add right after a search may be a find, so it is checked in full";
}

TEST(UsageDayStart, ReadsThreeNumbersOnly) {
    const UserCalendar utc{"en_US", "UTC"};
    // 1741564800 is midnight UTC at the start of March 10, 2025, or 20157 whole days of 86400
    // seconds.
    EXPECT_EQ(dayStart("2025-03-10", utc), Date{1741564800});
    // Parts that aren't numbers are skipped: without the "x", 2025, 3 and 10 are left. Leading
    // zeros make no difference.
    EXPECT_EQ(dayStart("2025-3-x-10", utc), Date{1741564800});
    // Two numbers are too few for a date, so there is no result rather than the first of the
    // month.
    EXPECT_FALSE(dayStart("2025-03", utc));
    EXPECT_FALSE(dayStart("yesterday", utc));
}

} // namespace
} // namespace tarnix
