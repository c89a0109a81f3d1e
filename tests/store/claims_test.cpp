#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "store/claims.h"
#include "store/clips.h"
#include "store/read_notes.h"
#include "studio_fixture.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

using testing::nov14;

// Runs body in a forked process with its own store on the studio file and
// returns the number it exits with. The parent holds no connection at fork
// time, as SQLite requires.
int inChild(const std::filesystem::path& path, const std::function<int(StudioStore&)>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 100;
        try {
            StudioStore store(path);
            code = body(store);
        } catch (...) {
            // 100 tells the parent the child failed before answering.
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child that claims the given clips, says so through a pipe and then
// waits to be killed.
pid_t holdingChild(const std::filesystem::path& path, const std::string& token, std::vector<ClipID> clips) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        {
            StudioStore store(path);
            for (ClipID id : clips) claimClip(store, id, IndexerID{token, getpid()}, Date{nov14});
        }
        const char byte = 1;
        (void)!write(ready[1], &byte, 1);
        for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    (void)!read(ready[0], &byte, 1);
    close(ready[0]);
    return pid;
}

struct ClaimsTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID clip1 = studio.addClip(project, "/m/1.mov");
    ClipID clip2 = studio.addClip(project, "/m/2.mov");
    ClipID clip3 = studio.addClip(project, "/m/3.mov");
};

TEST_F(ClaimsTest, ClaimsBetweenProcesses) {
    studio.close();
    const auto claimAt = [&](const char* token, double when) {
        return inChild(studio.path, [&](StudioStore& store) {
            return claimClip(store, clip1, IndexerID{token, getpid()}, Date{when}) ? 1 : 0;
        });
    };
    EXPECT_EQ(claimAt("A", nov14), 1);
    EXPECT_EQ(claimAt("B", nov14 + 30), 0);
    EXPECT_EQ(claimAt("B", nov14 + 61), 1);

    Connection conn(studio.path.string());
    Statement row = conn.prepare("SELECT indexer, indexer_pid, heartbeat FROM clip WHERE id = ?");
    row.bind({clip1});
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "B");
    EXPECT_GT(row.int64(1), 0);
    EXPECT_NE(row.int64(1), getpid());
    EXPECT_EQ(row.real(2), nov14 + 61);
}

// Two processes racing for the same free clips: every clip ends with
// exactly one holder, and each process won exactly the clips it holds.
TEST_F(ClaimsTest, RacingProcessesNeverShareAClip) {
    for (int i = 0; i < 200; ++i) studio.addClip(project, "/race/" + std::to_string(i));
    studio.close();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::vector<pid_t> children;
    for (const char* token : {"left", "right"}) {
        const pid_t pid = fork();
        if (pid == 0) {
            char go = 0;
            (void)!read(ready[0], &go, 1);
            int won = 0;
            StudioStore store(studio.path);
            for (std::int64_t id = 4; id < 204; ++id)
                won += claimClip(store, ClipID(id), IndexerID{token, getpid()}, Date{nov14});
            _exit(won > 200 ? 255 : won);
        }
        children.push_back(pid);
    }
    const char go[2] = {1, 1};
    ASSERT_EQ(write(ready[1], go, 2), 2);
    int total = 0;
    std::vector<int> wins;
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        wins.push_back(WEXITSTATUS(status));
        total += WEXITSTATUS(status);
    }
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(total, 200);
    Connection conn(studio.path.string());
    EXPECT_EQ(conn.int64Column("SELECT COUNT(*) FROM clip WHERE indexer = 'left'"), std::vector<std::int64_t>{wins[0]});
    EXPECT_EQ(conn.int64Column("SELECT COUNT(*) FROM clip WHERE indexer = 'right'"),
              std::vector<std::int64_t>{wins[1]});
}

TEST_F(ClaimsTest, SweepFreesOnlyClaimsOfGoneProcesses) {
    studio.close();
    const pid_t killed = holdingChild(studio.path, "killed", {clip1, clip2});
    const pid_t alive = holdingChild(studio.path, "alive", {clip3});
    kill(killed, SIGKILL);
    waitpid(killed, nullptr, 0);

    StudioStore store(studio.path);
    const IndexerID self{"self", getpid()};
    const ClipID own = tarnix::addClip(store, project, "/m/own.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    const ClipID group =
        tarnix::addClip(store, project, "/m/group.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    ASSERT_TRUE(claimClip(store, own, self, Date{nov14}));
    // A holder written without a pid reads as 0, which names no process.
    ASSERT_TRUE(claimClip(store, group, IndexerID{"nopid", 0}, Date{nov14}));

    // Every holder's clip under way, the ended one's in the picture stage
    // and in the sound stage.
    store.connection()->run("UPDATE clip SET index_state = 'indexing'");
    store.connection()->run("UPDATE clip SET index_state = 'indexed', audio_state = 'indexing', failed_attempts = 2 "
                            "WHERE id = ?",
                            {clip2});

    // The ended process held one more clip with nothing under way.
    const ClipID idle =
        tarnix::addClip(store, project, "/m/idle.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    store.connection()->run("UPDATE clip SET indexer = 'killed', indexer_pid = ?, heartbeat = ?, index_state = "
                            "'indexed', audio_state = 'indexed' WHERE id = ?",
                            {killed, Date{nov14}, idle});

    // The reads each process had under way, a file that is no clip among
    // them: only the ended one's are taken back, once.
    const std::vector<ReadNote> killedReads{{"/m/a.mov", "pictures", clip1, killed, Date{nov14}},
                                            {"/m/new.mov", "dates", std::nullopt, killed, Date{nov14 + 1}}};
    for (const ReadNote& note : killedReads) noteRead(store, note, "killed");
    noteRead(store, ReadNote{"/m/c.mov", "pictures", clip3, alive, Date{nov14}}, "alive");
    noteRead(store, ReadNote{"/m/own.mov", "sound", own, getpid(), Date{nov14}}, "self");
    EXPECT_EQ(clearDeadReads(store, "self"), killedReads);
    EXPECT_TRUE(clearDeadReads(store, "self").empty()) << "a note is taken back, and answered, once";
    EXPECT_EQ(store.connection()->int64Column("SELECT COUNT(*) FROM read_note"), std::vector<std::int64_t>{2});

    // Answered with the ended process and its last beat, which its crash
    // record is matched against.
    EXPECT_EQ(clearDeadClaims(store, self),
              (std::vector<InterruptedClip>{{clip1, {FailedClip::Stage::visual}, 0, killed, Date{nov14}},
                                            {clip2, {FailedClip::Stage::audio}, 2, killed, Date{nov14}}}));
    EXPECT_TRUE(clearDeadClaims(store, self).empty()) << "a claim is freed, and answered, once";

    kill(alive, SIGKILL);
    waitpid(alive, nullptr, 0);
    Connection conn(studio.path.string());
    Statement rows = conn.prepare("SELECT id, indexer FROM clip WHERE indexer IS NOT NULL ORDER BY id");
    rows.bind({});
    std::vector<std::pair<std::int64_t, std::string>> held;
    while (rows.step()) held.emplace_back(rows.int64(0), rows.text(1));
    EXPECT_EQ(held, (std::vector<std::pair<std::int64_t, std::string>>{
                        {clip3.raw, "alive"}, {own.raw, "self"}, {group.raw, "nopid"}}));
}

// A look ahead of the stage (its probe) shows the pictures under way and
// puts their state back after; what earlier ends noted in the error column
// stays, and a state set meanwhile (a file written again, set back for a
// fresh read) is not undone.
TEST_F(ClaimsTest, PicturesShownUnderWayArePutBackOnlyAsTheyWereLeft) {
    StudioStore& store = *studio.store;
    setIndexState(store, clip1, IndexState::pending, "noted");
    EXPECT_EQ(markPicturesUnderWay(store, clip1), IndexState::pending);
    EXPECT_EQ(clip(store, clip1)->indexState, IndexState::indexing);
    EXPECT_EQ(clip(store, clip1)->indexError, "noted");
    putBackPicturesState(store, clip1, IndexState::pending);
    EXPECT_EQ(clip(store, clip1)->indexState, IndexState::pending);

    markPicturesUnderWay(store, clip1);
    setIndexState(store, clip1, IndexState::indexed, std::nullopt);
    putBackPicturesState(store, clip1, IndexState::pending);
    EXPECT_EQ(clip(store, clip1)->indexState, IndexState::indexed);
    EXPECT_EQ(markPicturesUnderWay(store, ClipID(clip3.raw + 100)), std::nullopt) << "no row";
}

TEST_F(ClaimsTest, LivenessIsSixtySecondsInclusive) {
    StudioStore& store = *studio.store;
    const IndexerID a{"A", 100}, sibling{"S", 100}, other{"B", 200};
    ASSERT_TRUE(claimClip(store, clip1, a, Date{nov14}));
    EXPECT_FALSE(claimClip(store, clip1, other, Date{nov14 + 60}));
    EXPECT_TRUE(heldInThisProcess(store, clip1, sibling, Date{nov14 + 60}));
    EXPECT_FALSE(heldInThisProcess(store, clip1, sibling, Date{nov14 + 60.5}));
    EXPECT_FALSE(heldInThisProcess(store, clip1, a, Date{nov14}));
    EXPECT_FALSE(heldInThisProcess(store, clip1, other, Date{nov14}));

    // Claiming again refreshes and takes the new pid.
    ASSERT_TRUE(claimClip(store, clip1, IndexerID{"A", 101}, Date{nov14 + 10}));
    EXPECT_EQ(studio.text("SELECT indexer_pid || ':' || heartbeat FROM clip WHERE id = ?", {clip1}),
              "101:1700000010.0");

    releaseClip(store, clip1, other);
    EXPECT_EQ(studio.text("SELECT indexer FROM clip WHERE id = ?", {clip1}), "A");
    releaseClip(store, clip1, a);
    EXPECT_EQ(studio.text("SELECT quote(indexer) || ':' || heartbeat FROM clip WHERE id = ?", {clip1}),
              "NULL:1700000010.0");
    EXPECT_FALSE(heldInThisProcess(store, clip1, sibling, Date{nov14 + 10}));
    EXPECT_FALSE(claimClip(store, ClipID(999), a, Date{nov14}));
}

TEST_F(ClaimsTest, RefreshBeatsEveryClipOfTheHolderOnly) {
    StudioStore& store = *studio.store;
    const IndexerID a{"A", 1}, b{"B", 2};
    claimClip(store, clip1, a, Date{nov14});
    claimClip(store, clip2, a, Date{nov14});
    claimClip(store, clip3, b, Date{nov14});
    refreshClaims(store, a, Date{nov14 + 20});
    EXPECT_EQ(studio.text("SELECT group_concat(heartbeat, ',') FROM (SELECT heartbeat FROM clip ORDER BY id)"),
              "1700000020.0,1700000020.0,1700000000.0");
}

} // namespace
} // namespace tarnix
