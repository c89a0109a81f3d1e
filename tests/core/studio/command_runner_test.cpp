/*
 * Checks the wrapper that commands run in: it passes on the body's result or error, logs a line
 * and leaves a timing row to be written later. The rows wait for the studio's queue, so each case
 * runs its commands, drains the queue and then reads the timing table. Further cases cover nested
 * runs, rows written together, a studio that is gone before its queue is drained, and the bound on
 * the detail text.
 */
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "core/studio/command_runner.h"
#include "domain/base/text.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using testing::loggedIn;
using testing::StudioService;

struct CommandRunnerTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    StudioService service;

    // rowid follows the order of insertion, so the list shows which row was written first.
    std::vector<std::string> timedActions() {
        StudioStore::Guard conn = service.store->connection();
        return conn->rows("SELECT action FROM timing ORDER BY rowid", {},
                          [](const Statement& row) { return row.text(0); });
    }
};

TEST_F(CommandRunnerTest, TheTimingRowIsWrittenAfterTheCommandReturns) {
    const int found = runCommand(service.studio, "search", std::string("3 results"), [] { return 42; });
    EXPECT_EQ(found, 42);
    // Nothing is written yet, so the caller does not wait for the database; the row arrives with
    // the drain below.
    EXPECT_TRUE(recentTimings(*service.store, "search", 10).empty());

    service.queue.drain();
    const std::vector<RecentTiming> rows = recentTimings(*service.store, "search", 10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].detail, "3 results");
    EXPECT_GE(rows[0].ms, 0);

    const std::vector<std::string> lines = loggedIn("commands");
    ASSERT_FALSE(lines.empty());
    // The line holds the action, the time in milliseconds with one decimal, and the detail.
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(search \d+\.\dms 3 results)"))) << lines.back();
}

// The mark shows that the caller gets the error that was thrown, with its own type and data, and
// not a wrapper or a sliced copy.
struct Refused : std::runtime_error {
    explicit Refused(int mark) : std::runtime_error("refused"), mark(mark) {}
    int mark;
};

TEST_F(CommandRunnerTest, AFailingBodyIsLoggedAndTimedAndItsErrorPassedOn) {
    try {
        runCommand(service.studio, "index_clip", std::nullopt, []() -> void { throw Refused(7); });
        FAIL() << "the error was swallowed";
    } catch (const Refused& error) {
        EXPECT_EQ(error.mark, 7);
    }
    service.queue.drain();
    const std::vector<RecentTiming> rows = recentTimings(*service.store, "index_clip", 10);
    ASSERT_EQ(rows.size(), 1u);
    // No detail is stored as null, which is not the same as an empty text.
    EXPECT_EQ(rows[0].detail, std::nullopt);
    // Without a detail the line still ends with the space before it.
    EXPECT_TRUE(std::regex_match(loggedIn("commands").back(), std::regex(R"(index_clip \d+\.\dms )")));
}

TEST_F(CommandRunnerTest, NestedRunsEachGetARowTheInnerOneFirst) {
    // The inner run ends before the outer one, and rows are queued as runs end, so copy_package
    // comes before add_media.
    runCommand(service.studio, "add_media", std::nullopt,
               [&] { runCommand(service.studio, "copy_package", std::nullopt, [] {}); });
    runCommand(service.studio, "complete", std::nullopt, [] {});
    EXPECT_TRUE(timedActions().empty());
    service.queue.drain();
    EXPECT_EQ(timedActions(), (std::vector<std::string>{"copy_package", "add_media", "complete"}));
}

// A command made of thousands of runs leaves one write behind it, so that
// what is asked next does not wait behind a task a row.
TEST_F(CommandRunnerTest, RunsEndedTogetherQueueOneWriteOfAllTheirRows) {
    // Clears anything the fixture may have queued, since the count below must cover just these
    // runs.
    service.queue.drain();
    runCommand(service.studio, "add_projects", std::string("3 shoots"), [&] {
        for (int i = 0; i < 3; ++i) runCommand(service.studio, "add_media", std::string("1 urls"), [] {});
    });
    // Four runs ended, three inner and one outer, yet the queue held a single task.
    EXPECT_EQ(service.queue.drain(), 1);
    EXPECT_EQ(timedActions(), (std::vector<std::string>{"add_media", "add_media", "add_media", "add_projects"}));
    // Once written, the next run queues a write of its own.
    runCommand(service.studio, "complete", std::nullopt, [] {});
    EXPECT_EQ(service.queue.drain(), 1);
    EXPECT_EQ(timedActions().back(), "complete");
}

TEST_F(CommandRunnerTest, ARowStillLandsWhenTheServiceIsGone) {
    // A queue of its own, so that it outlives the studio and can still be drained after it.
    auto queue = std::make_unique<LoopMainQueue>();
    auto studio = std::make_unique<Studio>(service.store, testing::plainAdapters(), *queue);
    runCommand(*studio, "search", std::nullopt, [] {});
    // The studio goes while its write is still queued. The write must therefore not reach for the
    // studio; the store is kept alive by the fixture.
    studio.reset();
    queue->drain();
    EXPECT_EQ(recentTimings(*service.store, "search", 10).size(), 1u);
}

TEST_F(CommandRunnerTest, TheRowAndTheLineKeepABoundedExcerptOfTheDetail) {
    // Three-byte characters, so that the bound falls inside one.
    std::string query;
    while (query.size() < 100'000) query += "\u6D77\u8FB9 ";
    // Each round adds two three-byte characters and a space, 7 bytes, so the query ends at 100,002
    // bytes.
    runCommand(service.studio, "search", query, [] {});
    const std::string whole(commandDetailBytes, 'a');
    runCommand(service.studio, "search", whole, [] {});
    service.queue.drain();

    const std::vector<RecentTiming> rows = recentTimings(*service.store, "search", 10);
    ASSERT_EQ(rows.size(), 2u);
    // The newest row comes first, so index 0 is the second run and index 1 the long query.
    EXPECT_EQ(rows[0].detail, whole) << "a detail within the bound is kept whole";
    const std::string excerpt = rows[1].detail.value_or("");
    EXPECT_LE(excerpt.size(), commandDetailBytes);
    // The ellipsis takes three bytes and stepping back to a whole character costs at most two, so
    // a good excerpt ends close to the bound.
    EXPECT_GT(excerpt.size(), commandDetailBytes - 8);
    EXPECT_EQ(validUTF8(excerpt), excerpt) << "no character is cut in half";
    EXPECT_TRUE(excerpt.ends_with("\u2026"));
    // The last three bytes are the ellipsis; what comes before must be the untouched start of the
    // query.
    EXPECT_TRUE(query.starts_with(excerpt.substr(0, excerpt.size() - 3)));

    const std::vector<std::string> lines = loggedIn("commands");
    ASSERT_GE(lines.size(), 2u);
    // The long query ran first, so its line is the one before the last.
    EXPECT_TRUE(lines[lines.size() - 2].ends_with(" " + excerpt)) << "the log line carries the same excerpt";
}

} // namespace
} // namespace tarnix
