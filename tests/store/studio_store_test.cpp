/*
 * Tests the store's base: opening, decoding rows and vectors, timing records, transactions,
 * snapshots and behaviour under a lock held elsewhere. Most tests write through the store and look
 * through a second connection on the same file, which sees committed rows only and so tells a
 * commit from a pending change. The threaded tests use latches, joins or polling to fix the order
 * of events. The last fixture holds the write lock during the whole test body and measures how
 * soon calls return.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <optional>
#include <thread>
#include <utility>

#include "store/clips.h"
#include "store/internal/rows.h"
#include "store/shots.h"
#include "store/usage.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::firstText;
using testing::StudioFixture;

// Opening again must not add a second studio row or renew the first one's creation time. The time
// is read before close(), which drops the connection used to read it.
TEST(StudioStore, OpeningCreatesFolderAndKeepsFirstStudioRow) {
    StudioFixture studio;
    const std::string created = studio.text("SELECT created_at FROM studio");
    studio.close();
    StudioStore again(studio.path);
    Connection conn(studio.path.string());
    Statement rows = conn.prepare("SELECT COUNT(*), MIN(created_at) FROM studio");
    rows.bind({});
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.int64(0), 1);
    EXPECT_EQ(rows.text(1), created);
}

// Unknown or unusable column values must not keep a clip from loading; they fall back to a default
// or to no value.
TEST(StudioStore, ClipRowsDecodeLeniently) {
    struct Case {
        // The text serves twice: as the SET clause of the update and, behind "/m/", as a path that
        // differs from case to case.
        const char* set;
        std::function<void(const Clip&)> check;
    };
    const Case cases[] = {
        {"kind = 'film', index_state = 'done'",
         [](const Clip& clip) {
             // Neither 'film' nor 'done' is a known word, so the clip reads as a video still to be
             // indexed.
             EXPECT_EQ(clip.kind, MediaKind::video);
             EXPECT_EQ(clip.indexState, IndexState::pending);
         }},
        {"kind = 'photo', face_state = 'failed', has_audio = 0",
         [](const Clip& clip) {
             EXPECT_EQ(clip.kind, MediaKind::photo);
             EXPECT_EQ(clip.faceState, IndexState::failed);
             EXPECT_FALSE(clip.hasAudio);
         }},
        {"tc_start_frames = 86400, tc_rate_num = 30000, tc_rate_den = 1001, tc_drop = 3",
         [](const Clip& clip) {
             // The one column holds two facts: 3 reads as drop frame and as coming from a sidecar.
             EXPECT_EQ(clip.timecode, SourceTimecode(86400, 30000, 1001, true, SourceTimecode::Origin::sidecar));
             EXPECT_TRUE(clip.timecodeRead);
         }},
        {"tc_start_frames = 86400, tc_rate_num = 25, tc_rate_den = 1, tc_drop = 1",
         [](const Clip& clip) {
             // Drop frame counting belongs to rates such as 30000/1001. At 25/1 the timecode reads
             // as non-drop whatever the column says, and 1 leaves the container as its origin.
             EXPECT_EQ(clip.timecode, SourceTimecode(86400, 25, 1, false, SourceTimecode::Origin::container));
         }},
        {"tc_start_frames = 10, tc_rate_num = 0, tc_rate_den = 0",
         [](const Clip& clip) {
             // A rate of 0/0 gives no timecode but still counts as read: the file was looked at
             // and had none.
             EXPECT_EQ(clip.timecode, std::nullopt);
             EXPECT_TRUE(clip.timecodeRead);
         }},
        {"tc_start_frames = 10, tc_rate_num = NULL",
         [](const Clip& clip) {
             // A NULL rate means the file has not been looked at yet, which is the difference from
             // the 0/0 case.
             EXPECT_EQ(clip.timecode, std::nullopt);
             EXPECT_FALSE(clip.timecodeRead);
         }},
        {"camera_model = 'FX6', recorded_at = 1700000000.5, reel = 'A001', excluded = 1, weight = 0.5",
         [](const Clip& clip) {
             EXPECT_EQ(clip.cameraModel, "FX6");
             EXPECT_EQ(clip.recordedAt, Date{1700000000.5});
             EXPECT_EQ(clip.reel, "A001");
             EXPECT_TRUE(clip.excluded);
             EXPECT_EQ(clip.weight, 0.5);
             EXPECT_EQ(clip.volumeID, std::nullopt);
         }},
    };
    StudioFixture studio;
    const ProjectID project = studio.addProject();
    for (const Case& c : cases) {
        const ClipID id = studio.addClip(project, std::string("/m/") + c.set);
        // The clause is SQL and has to be pasted into the statement; the id is bound as a value.
        studio.sql->run(std::string("UPDATE clip SET ") + c.set + " WHERE id = ?", {id});
        SCOPED_TRACE(c.set);
        c.check(clip(*studio.store, id).value());
    }
}

TEST(StudioStore, VectorBlobsRoundTripAndWrongLengthIsSkipped) {
    testing::quietLogs();
    std::vector<float> values(768);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) * 0.25f - 3;
    // 768 floats of 4 bytes make 3072 bytes. The second value is 0.25 - 3 = -2.75, which the byte
    // checks below look at from offset 4.
    const Bytes blob = vectorBlob(values);
    ASSERT_EQ(blob.size(), 3072u);
    EXPECT_EQ(blob[4], 0x00); // -2.75f little-endian: 00 00 30 c0
    EXPECT_EQ(blob[7], 0xc0);
    EXPECT_EQ(decodeVector(blob), values);
    EXPECT_TRUE(vectorBlob({}).empty());

    // 2048 bytes would be 512 floats. A vector of another length is left out with a log message
    // and not cut or padded.
    EXPECT_EQ(decodeVector(Bytes(2048)), std::nullopt);
    EXPECT_TRUE(testing::logged("skipped a vector of 2048 bytes, expected 3072"));
}

TEST(StudioStore, RecordTimingKeepsAbsentDetailAsNull) {
    StudioFixture studio;
    recordTiming(*studio.store, "search", 12.5, std::nullopt);
    recordTiming(*studio.store, "index_clip", 3, "a.mov");
    // quote() turns NULL into the word NULL. Joining a bare NULL would make the whole entry NULL,
    // and group_concat would skip it. The 3 reads as 3.0 because the column holds real numbers.
    EXPECT_EQ(studio.text("SELECT group_concat(action || ':' || ms || ':' || quote(detail), ',') FROM timing"),
              "search:12.5:NULL,index_clip:3.0:'a.mov'");
}

TEST(StudioStore, TransactionRollsBackAndRethrows) {
    StudioFixture studio;
    const ProjectID project = studio.addProject();
    // The clip is added before the throw, so there is something to undo, and the error must reach
    // the caller unchanged in type.
    EXPECT_THROW(studio.store->transaction([&] {
        tarnix::addClip(*studio.store, project, "/a.mov", std::nullopt, MediaKind::video, std::nullopt);
        throw Error("stop");
    }),
                 Error);
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM clip"), "0");
    // After a rollback the store takes the same clip in a new transaction, so the failed one left
    // nothing open.
    studio.store->transaction(
        [&] { tarnix::addClip(*studio.store, project, "/a.mov", std::nullopt, MediaKind::video, 1); });
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM clip"), "1");
}

// A studio with one project and a way to list its clips' paths as another
// connection sees them: only what is committed.
struct StudioStoreTransactions : ::testing::Test {
    // Members are built in the order they are declared, and both the reference and the project
    // need the studio, so it stays first.
    StudioFixture studio;
    StudioStore& store = *studio.store;
    ProjectID project = studio.addProject();

    // Goes through the store's connection and so joins a transaction open on this thread;
    // committed() reads through the other connection.
    void add(const std::string& path) { studio.addClip(project, path); }
    std::string committed() {
        // The inner query fixes the order in which paths are joined. Without clips group_concat
        // gives NULL, which would read as the text "null", so it is turned into an empty string.
        return studio.text("SELECT IFNULL(group_concat(path, ' '), '') FROM (SELECT path FROM clip ORDER BY id)");
    }
};

TEST_F(StudioStoreTransactions, InnerTransactionsCommitWithTheOuterAndFailAlone) {
    store.transaction([&] {
        add("/outer");
        store.transaction([&] { add("/inner"); });
        EXPECT_EQ(committed(), "") << "the inner transaction committed on its own";
    });
    EXPECT_EQ(committed(), "/outer /inner");

    store.transaction([&] {
        add("/before");
        // The inner error is caught inside the outer transaction. Only "/failed" is undone, and
        // the outer one goes on to add "/after" and commit.
        EXPECT_THROW(store.transaction([&] {
            add("/failed");
            throw Error("stop");
        }),
                     Error);
        add("/after");
    });
    EXPECT_EQ(committed(), "/outer /inner /before /after");

    // The inner transaction ends well, but its row was never committed by itself and goes when the
    // outer one fails.
    EXPECT_THROW(store.transaction([&] {
        add("/lost");
        store.transaction([&] { add("/lost-inner"); });
        throw Error("stop");
    }),
                 Error);
    EXPECT_EQ(committed(), "/outer /inner /before /after");
}

// replaceShots opens a transaction of its own; inside a caller's it goes
// or stays with the caller's.
TEST_F(StudioStoreTransactions, OperationWithItsOwnTransactionJoinsTheCallers) {
    // Added outside the transactions below, so the clip survives the rollback and can be asked for
    // its shots.
    const ClipID clip = studio.addClip(project, "/a.mov");
    const std::vector<NewShot> two = {{{0, 1}, 0.5, std::vector<float>(StudioStore::vectorValues, 1)},
                                      {{1, 2}, 1.5, std::vector<float>(StudioStore::vectorValues, 2)}};
    EXPECT_THROW(store.transaction([&] {
        replaceShots(store, clip, two);
        throw Error("stop");
    }),
                 Error);
    EXPECT_TRUE(shots(store, clip).empty());

    store.transaction([&] {
        replaceShots(store, clip, two);
        add("/b.mov");
        // The second connection sees no shots yet, so replaceShots has not committed on its own.
        EXPECT_EQ(studio.text("SELECT COUNT(*) FROM shot"), "0");
    });
    EXPECT_EQ(shots(store, clip).size(), 2u);
    EXPECT_EQ(committed(), "/a.mov /b.mov");
}

// A long read holds its snapshot while a writer in another thread commits;
// the writer never waits for it.
TEST_F(StudioStoreTransactions, LongReadSeesItsSnapshotAndDoesNotBlockAWriter) {
    add("/one");
    add("/two");
    // One latch tells the writer that the read has begun, the other tells the reader that the
    // write is done.
    std::latch reading(1), written(1);
    auto reader = std::async(std::launch::async, [&] {
        StudioStore::Guard conn = store.readingConnection();
        Statement rows = conn->prepare("SELECT path FROM clip ORDER BY id");
        rows.bind({});
        std::vector<std::string> seen;
        // SQLite takes the snapshot at the first step and not at prepare, so one row has to be
        // read before the writer is let go.
        if (rows.step()) seen.push_back(rows.text(0));
        reading.count_down();
        // The statement stays open here, halfway through its rows, while the other thread commits.
        written.wait();
        while (rows.step()) seen.push_back(rows.text(0));
        return seen;
    });
    reading.wait();
    // This has to return while the read is still open. If it waited for the reader, neither thread
    // could go on and the test would hang.
    add("/three");
    written.count_down();
    EXPECT_EQ(reader.get(), (std::vector<std::string>{"/one", "/two"}));
    // A read begun after the commit has a new snapshot and counts all three.
    EXPECT_EQ(firstText(*store.readingConnection(), "SELECT COUNT(*) FROM clip"), "3");
}

// Inside a transaction the reading connection of the same thread is the
// writing one, with the uncommitted rows; other threads read what was
// committed.
TEST_F(StudioStoreTransactions, ReadingInsideATransactionSeesItsOwnWrites) {
    const std::string count = "SELECT COUNT(*) FROM clip WHERE path = '/new'";
    store.transaction([&] {
        add("/new");
        EXPECT_EQ(firstText(*store.readingConnection(), count), "1");
        std::string elsewhere;
        // The thread is joined inside the transaction, so its read surely happens before the
        // commit.
        std::thread([&] { elsewhere = firstText(*store.readingConnection(), count); }).join();
        EXPECT_EQ(elsewhere, "0");
    });
    EXPECT_EQ(firstText(*store.readingConnection(), count), "1");
}

} // namespace
} // namespace tarnix

namespace tarnix {
namespace {

using namespace std::chrono_literals;
using testing::StudioFixture;

// Another process's write lock, and what this thread's calls threw and
// how long they took to.
struct LockedElsewhere : ::testing::Test {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    // A second connection in this process is enough to play the other one, because SQLite's write
    // lock is held per connection.
    Connection other{studio.path.string()};
    // A clip stored before the lock was taken.
    ClipID stored;

    void SetUp() override {
        // Project and clip are stored before the lock is taken; afterwards these writes would have
        // to wait for it themselves.
        stored =
            tarnix::addClip(store, studio.addProject("Day 1"), "/m/a.mov", std::nullopt, MediaKind::video, std::nullopt)
                ->id;
        // Waiting the lock out would take far longer than any answer given
        // in a moment, however loaded the machine.
        store.connection()->setBusyTimeout(std::chrono::minutes(3));
        // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait until the first
        // write.
        other.exec("BEGIN IMMEDIATE");
        // The test body runs on the same thread as SetUp, so its calls are the ones to be answered
        // promptly.
        store.answerPromptlyOn(std::this_thread::get_id());
    }
    void TearDown() override { other.exec("ROLLBACK"); }

    // Catches database errors only and hands them back with the time taken; other exceptions pass
    // through and fail the test.
    template <class Call>
    std::pair<std::optional<SQLiteError>, std::chrono::steady_clock::duration> timed(Call call) {
        const auto start = std::chrono::steady_clock::now();
        std::optional<SQLiteError> thrown;
        try {
            call();
        } catch (const SQLiteError& error) {
            thrown = error;
        }
        return {thrown, std::chrono::steady_clock::now() - start};
    }

    void expectBusyInAMoment(const char* name, const std::function<void()>& call) {
        const auto [thrown, took] = timed(call);
        // Fatal, because the next line looks into the error and there must be one.
        ASSERT_TRUE(thrown) << name;
        EXPECT_TRUE(thrown->isBusy()) << name;
        // The lock is never released during the test and the busy timeout is three minutes, so an
        // answer within one minute cannot come from waiting it out.
        EXPECT_LT(took, 1min) << name;
    }
};

TEST_F(LockedElsewhere, TheThreadThatAnswersReadsInAMomentAndIsToldBusyOnlyForWrites) {
    expectBusyInAMoment("its own write", [&] { recordTiming(store, "answer", 1, std::nullopt); });

    // A thread of this process holding the store while it waits on the lock,
    // as an indexing lane does.
    std::jthread lane([&] {
        // The error is caught within the thread, as an exception leaving a thread's function would
        // end the whole program.
        try {
            store.transaction([&] { recordTiming(store, "lane", 1, std::nullopt); });
        } catch (const SQLiteError&) {
            // Gave up on the lock, as it should once told to.
        }
    });
    // Without this the calls below could run before the lane holds the store, and would then show
    // nothing about waiting behind it.
    ASSERT_TRUE(testing::awaitWaitingForLock(store));
    // A read needs no write lock: it answers from the reading connection,
    // again and again, each in a moment.
    for (int round = 0; round < 5; ++round) {
        std::optional<Clip> read;
        const auto [thrown, took] = timed([&] { read = clip(store, stored); });
        // The message after the check is evaluated only when it fails, that is when there is an
        // error to read from.
        EXPECT_FALSE(thrown) << "round " << round << ": " << thrown->what();
        ASSERT_TRUE(read) << "round " << round;
        EXPECT_EQ(read->path, "/m/a.mov");
        EXPECT_LT(took, 1min) << "round " << round;
    }
    expectBusyInAMoment("a write behind the lane", [&] { recordTiming(store, "answer", 1, std::nullopt); });
    expectBusyInAMoment("a transaction behind the lane",
                        [&] { store.transaction([&] { recordTiming(store, "answer", 1, std::nullopt); }); });
    // Setting the path to itself changes no value but is still a write, so it needs the lock like
    // any other.
    expectBusyInAMoment("a statement that writes, behind the lane", [&] {
        StudioStore::Guard conn = store.connection();
        conn->run("UPDATE clip SET path = path WHERE id = ?", {stored.raw});
    });
    EXPECT_EQ(clip(store, stored)->path, "/m/a.mov");

    // Has to come before the join. The lock is held until TearDown, so the lane would otherwise
    // sit out its busy timeout while this thread waits for it.
    store.stopWaiting();
    const auto [ended, endTook] = timed([&] { lane.join(); });
    EXPECT_LT(endTook, 1min) << "the lane gives up at once once the studio closes";
}

} // namespace
} // namespace tarnix
