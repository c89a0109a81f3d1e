#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <unordered_set>

#include <gtest/gtest.h>

#include "core/footage/footage_state.h"
#include "core/indexing/failed_clips.h"
#include "core/indexing/indexer.h"
#include "core/indexing/indexing_state.h"
#include "core/indexing/progress.h"
#include "core/indexing/stage_support.h"
#include "core/service/resume_indexing.h"
#include "core/studio/index_invalidation.h"
#include "core/sync/sync_stage.h"
#include "core/sync/syncing_state.h"
#include "media/proxy_layout.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/focus.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/studio_store.h"
#include "support/deadline.h"
#include "support/footage_fixture.h"
#include "support/people_fixture.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// A process id no process has: a child that has ended and been reaped.
std::int32_t deadProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return static_cast<std::int32_t>(child);
}

IndexerOptions optionsWith(IndexerClock clock) {
    IndexerOptions options;
    options.clock = std::move(clock);
    return options;
}

struct ResumeTest : ::testing::Test {
    ResumeTest() {
        testing::quietLogs();
        // What resuming queues stays in the queues to be read.
        studio.indexer.withState([](Indexer::State& state) {
            state.visualRunning = state.audioRunning = state.faceRunning = state.proxyRunning = true;
        });
    }

    testing::HeldSleeps sleeps{65s};
    testing::TempDir dir;
    LoopMainQueue queue;
    std::shared_ptr<StudioStore> store = std::make_shared<StudioStore>(dir / "Test.tarnixstudio" / "Studio.sqlite");
    Studio studio{store, testing::peopleAdapters("faces-v1"), queue, optionsWith(sleeps.clock())};
    ProjectID project = createProject(*store, "Shoot", {}, true).id;

    // A clip in the given states whose file is there unless `present` is
    // false.
    ClipID clipWith(const std::string& name, const std::string& visual, const std::string& audio = "pending",
                    MediaKind kind = MediaKind::video, std::optional<ProjectID> in = std::nullopt,
                    bool present = true) {
        const std::filesystem::path file = dir / "media" / name;
        if (present) testing::writeFile(file);
        const ClipID id = addClip(*store, in.value_or(project), file.string(), std::nullopt, kind, std::nullopt)->id;
        store->connection()->run("UPDATE clip SET index_state = ?, audio_state = ?, face_state = 'indexed', "
                                 "tc_rate_num = 0, bytes = 1 WHERE id = ?",
                                 {visual, audio, id});
        return id;
    }

    void holdBy(ClipID id, const std::string& token, std::int32_t pid, Date heartbeat = Date::now()) {
        store->connection()->run("UPDATE clip SET indexer = ?, indexer_pid = ?, heartbeat = ? WHERE id = ?",
                                 {token, pid, heartbeat, id});
    }

    static std::vector<ClipID> idsOf(const std::vector<Clip>& clips) {
        std::vector<ClipID> ids;
        for (const Clip& clip : clips) ids.push_back(clip.id);
        return ids;
    }

    // The failed clips show those sentences, and the stream told them as
    // it tells any failed clip.
    void expectFailedWith(IndexEventStream& stream, const std::vector<std::string>& sentences) {
        std::vector<std::string> shown, told;
        for (const ClipFailure& failure : failedClips(studio, std::nullopt)) shown.push_back(failure.reason);
        EXPECT_EQ(shown, sentences);
        const testing::Deadline deadline(60s);
        while (told.size() < sentences.size()) {
            const std::optional<IndexEvent> event = stream.next(deadline.token());
            if (!event) break;
            if (const auto* failure = std::get_if<IndexEvent::Failed>(&event->value)) told.push_back(failure->message);
        }
        EXPECT_EQ(told, sentences) << "told as any failed clip is";
    }

    // Runs the main queue until the condition holds.
    template <class Condition>
    void runUntil(Condition condition) {
        ASSERT_TRUE(testing::drainUntil(queue, condition));
    }
};

TEST_F(ResumeTest, QueuesClaimableClipsTheCurrentProjectsFirst) {
    const ProjectID current = createProject(*store, "Current", {}, true).id;
    const ClipID first = clipWith("a.mov", "pending");
    const ClipID mine = clipWith("b.mov", "indexing");
    holdBy(mine, studio.indexer.me.token, studio.indexer.me.pid);
    const ClipID ahead = clipWith("c.mov", "pending", "pending", MediaKind::video, current);
    const ClipID audio = clipWith("d.mov", "indexed", "pending");
    clipWith("still.jpg", "indexed", "pending", MediaKind::photo);
    clipWith("done.mov", "indexed", "indexed");
    setCurrentProject(*store, current);

    const Resumed resumed = resumeIndexing(studio);
    EXPECT_EQ(idsOf(resumed.queued), (std::vector<ClipID>{ahead, first, mine, audio}))
        << "a clip pending for both stages is queued once, for its visual stage; a photo has no audio work";
    EXPECT_EQ(resumed.heldByOthers, 0);
    const IndexerQueues queued = queues(studio.indexer);
    EXPECT_EQ(queued.visual, (std::vector<ClipID>{ahead, first, mine}));
    EXPECT_EQ(queued.audio, std::vector<ClipID>{audio});
    EXPECT_FALSE(studio.indexing.resumeRetry);
}

TEST_F(ResumeTest, AStudioWithNothingLeftQueuesNothingButStillStartsTheBackfills) {
    clipWith("done.mov", "indexed", "indexed");
    store->connection()->run("UPDATE clip SET tc_rate_num = NULL, bytes = NULL");
    const Resumed resumed = resumeIndexing(studio);
    EXPECT_TRUE(resumed.isEmpty());
    EXPECT_FALSE(studio.indexing.resumeRetry);
    EXPECT_TRUE(studio.indexing.timecodeBackfill);
    EXPECT_TRUE(studio.indexing.bytesBackfill);
    runUntil([&] { return !studio.indexing.timecodeBackfill && !studio.indexing.bytesBackfill; });
}

// A clip whose proxies were finished after a kill cut a writer short is
// never written again: the launch removes what the writer left.
TEST_F(ResumeTest, ALaunchRemovesTheProxyTemporariesAKillLeftAndKeepsTheProxies) {
    const ClipID id = clipWith("done.mov", "indexed", "indexed");
    const std::filesystem::path audio = studio.proxy.audioProxy(id);
    testing::writeFile(audio);
    const std::filesystem::path partial = ProxyLayout::partialURL(audio, "m4a");
    testing::writeFile(partial);
    resumeIndexing(studio);
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_TRUE(std::filesystem::exists(audio));
    runUntil([&] { return !studio.indexing.timecodeBackfill && !studio.indexing.bytesBackfill; });
}

// Faces left pending while they were switched off are no work to do: a
// launch neither queues nor counts them.
TEST_F(ResumeTest, PendingFacesAreTakenUpOnlyWhileFacesAreOn) {
    const ClipID clip = clipWith("a.mov", "indexed", "indexed");
    store->connection()->run("UPDATE clip SET face_state = 'pending' WHERE id = ?", {clip});
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        setFacesEnabled(*store, on);
        EXPECT_TRUE(resumeIndexing(studio).isEmpty());
        EXPECT_EQ(queues(studio.indexer).faces, on ? std::vector<ClipID>{clip} : std::vector<ClipID>{});
        EXPECT_EQ(progress(studio.indexer).facesTotal, on ? 1 : 0);
    }
}

TEST_F(ResumeTest, ClipsOfALiveProcessAreLeftToItAndAskedForAgainAfter65Seconds) {
    std::vector<ClipID> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(clipWith("held" + std::to_string(i) + ".mov", "indexing"));
        holdBy(held.back(), "other", static_cast<std::int32_t>(::getpid()));
    }

    const Resumed resumed = resumeIndexing(studio);
    EXPECT_TRUE(resumed.queued.empty());
    EXPECT_EQ(resumed.heldByOthers, 5);
    ASSERT_TRUE(studio.indexing.resumeRetry);
    const std::jthread::id waiting = studio.indexing.resumeRetry->get_id();
    runUntil([&] { return sleeps.sleepsAsked() == 1; });

    resumeIndexing(studio);
    EXPECT_EQ(studio.indexing.resumeRetry->get_id(), waiting) << "one retry waits at a time";

    // The other process is gone for good: its claims age out.
    store->connection()->run("UPDATE clip SET heartbeat = ?", {Date{Date::now().secondsSince1970 - 61}});
    sleeps.releaseOne();
    runUntil([&] { return !queues(studio.indexer).visual.empty(); });
    EXPECT_EQ(queues(studio.indexer).visual, held);
    EXPECT_FALSE(studio.indexing.resumeRetry) << "nothing held any more, no further retry";
    EXPECT_EQ(sleeps.sleepsAsked(), 1);
}

TEST_F(ResumeTest, ClaimsOfADeadProcessAreFreedAndTakenInTheSameRun) {
    const ClipID orphan = clipWith("orphan.mov", "indexing");
    holdBy(orphan, "dead", deadProcess());
    const Resumed resumed = resumeIndexing(studio);
    EXPECT_EQ(idsOf(resumed.queued), std::vector<ClipID>{orphan});
    EXPECT_EQ(resumed.heldByOthers, 0);
}

// A clip whose indexing a process that ended by a fatal signal had under
// way counts a failed attempt of that stage; the third leaves it failed with
// its sentence, taken up again only by Retry. A process that ended without
// a crash record (a kill, a power cut) counts nothing against its clips but
// those already suspected; a record counts only against the process that
// left it, not against a later one given the same id; a suspect is a clip
// counted before whose pictures were under way. Only a claim freed
// from an ended process counts, and only a stage under way.
TEST_F(ResumeTest, AClipUnderWayInACrashedProcessCountsAnAttemptAndIsLeftFailedAtTheThird) {
    enum class Ended { crashed, killed, afterAnOlderCrash, notAtAll };
    struct Case {
        const char* name;
        const char* visual;
        const char* audio;
        Ended ended;
        std::int64_t attemptsBefore;
        std::string statesAfter;
        std::int64_t attemptsAfter;
        bool queued;
        bool alone;
    } cases[] = {
        {"a first crash", "indexing", "pending", Ended::crashed, 0, "indexing/pending", 1, true, true},
        {"the third crash", "indexing", "pending", Ended::crashed, 2, "failed/pending", 3, false, false},
        {"the third crash in the sound", "indexed", "indexing", Ended::crashed, 2, "indexed/failed", 3, false, false},
        {"a first crash in the sound", "indexed", "indexing", Ended::crashed, 0, "indexed/indexing", 1, true, false},
        {"claimed, nothing begun", "pending", "pending", Ended::crashed, 2, "pending/pending", 2, true, false},
        {"a kill", "indexing", "pending", Ended::killed, 0, "indexing/pending", 0, true, false},
        {"a kill of a suspect", "indexing", "pending", Ended::killed, 1, "indexing/pending", 2, true, true},
        {"a kill in the sound of a clip counted before", "indexed", "indexing", Ended::killed, 1, "indexed/indexing", 1,
         true, false},
        {"the id of an older crash", "indexing", "pending", Ended::afterAnOlderCrash, 0, "indexing/pending", 0, true,
         false},
        {"freed by a quit", "indexing", "pending", Ended::notAtAll, 2, "indexing/pending", 2, true, false},
    };
    const std::int32_t crashed = deadProcess(), killed = deadProcess(), reused = deadProcess();
    const Date beat = Date::now();
    noteCrashRecords(studio, {CrashRecord{crashed, Date{std::floor(beat.secondsSince1970)}},
                              CrashRecord{reused, Date{beat.secondsSince1970 - 30}}});
    std::vector<ClipID> clips;
    std::unordered_set<ClipID> alone;
    for (const Case& c : cases) {
        clips.push_back(clipWith(std::string(c.name) + ".mov", c.visual, c.audio));
        store->connection()->run("UPDATE clip SET failed_attempts = ? WHERE id = ?", {c.attemptsBefore, clips.back()});
        if (c.ended != Ended::notAtAll) {
            const std::int32_t pid = c.ended == Ended::crashed ? crashed : c.ended == Ended::killed ? killed : reused;
            holdBy(clips.back(), "ended-" + std::to_string(pid), pid, beat);
        }
        if (c.alone) alone.insert(clips.back());
    }
    IndexEventStream stream = events(studio.indexer);

    const std::vector<ClipID> queued = idsOf(resumeIndexing(studio).queued);
    std::vector<ClipID> failed;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Clip row = *clip(*store, clips[i]);
        EXPECT_EQ(std::string(toText(row.indexState)) + "/" + std::string(toText(row.audioState)),
                  cases[i].statesAfter);
        EXPECT_EQ(store->connection()->int64Column("SELECT failed_attempts FROM clip WHERE id = ?", {clips[i]}),
                  std::vector<std::int64_t>{cases[i].attemptsAfter});
        EXPECT_EQ(std::find(queued.begin(), queued.end(), clips[i]) != queued.end(), cases[i].queued);
        if (!cases[i].queued) failed.push_back(clips[i]);
    }

    studio.indexer.withState(
        [&](Indexer::State& state) {
            EXPECT_EQ(state.runAlone, alone)
                << "a counted clip taken up again for its pictures runs alone: a next end is counted against it only";
        });

    expectFailedWith(stream, {"Tarnix stopped while reading the third crash.mov.",
                              "Tarnix stopped while reading the third crash in the sound.mov."});

    EXPECT_EQ(retryFailed(studio, failed), 2);
    EXPECT_EQ(queues(studio.indexer).visual.back(), failed[0]);
    EXPECT_EQ(queues(studio.indexer).audio.back(), failed[1]);
    EXPECT_EQ(store->connection()->int64Column("SELECT SUM(failed_attempts) FROM clip WHERE id IN (?, ?)",
                                               {failed[0], failed[1]}),
              std::vector<std::int64_t>{0});
}

// Ends without a crash record (the system's out-of-memory killer, a crash
// whose record could not be written, or the user's own kill) say nothing
// one by one: a clip whose pictures, sound or faces were read at the second
// of them, and got no further, reads that stage alone; at the sixth the
// stage is left failed, so that five kills from outside never fail a good
// clip. Pictures getting further, or the stage ending, starts the count
// again; an end a stage was not under way at leaves its count as it was.
TEST_F(ResumeTest, AStageReadAtEndsWithoutACrashRecordReadsAloneAtTheSecondAndIsLeftFailedAtTheSixth) {
    using Stage = FailedClip::Stage;
    struct Case {
        const char* name;
        Stage stage;
        // At each of the six ends: '.' not under way, 'u' under way, 'f'
        // under way and further than at the end before, 'd' done meanwhile
        // and under way again, 'r' set back for another read meanwhile and
        // under way again.
        const char* ends;
        // After each end: '-' reads beside others, 'a' alone, 'F' failed.
        const char* after;
    } cases[] = {
        {"the culprit", Stage::visual, "uuuuuu", "-aaaaF"},
        {"killed five times", Stage::visual, "uuuuu.", "-aaaaa"},
        {"further at the fourth", Stage::visual, "uuufuu", "-aa-aa"},
        {"done after the third", Stage::visual, "uuuduu", "-aa-aa"},
        {"not under way at the second", Stage::visual, "u.uuuu", "--aaaa"},
        {"the sound's culprit", Stage::audio, "uuuuuu", "-aaaaF"},
        {"heard beside it, then waiting alone", Stage::audio, "uu....", "-aaaaa"},
        {"a sound heard to its end after the third", Stage::audio, "uuuduu", "-aa-aa"},
        {"a sound set back for another read after the second", Stage::audio, "uuruuu", "-a-aaa"},
        {"the faces' culprit", Stage::faces, "uuuuuu", "-aaaaF"},
        {"faces killed five times", Stage::faces, "u.uuuu", "--aaaa"},
        {"faces found after the fourth", Stage::faces, "uuuudu", "-aaa-a"},
    };
    const auto stateOf = [](const Clip& row, Stage stage) {
        return stage == Stage::visual ? row.indexState : stage == Stage::audio ? row.audioState : row.faceState;
    };
    std::vector<ClipID> clips;
    for (const Case& c : cases) {
        clips.push_back(clipWith(std::string(c.name) + ".mov", c.stage == Stage::visual ? "pending" : "indexed",
                                 c.stage == Stage::faces ? "indexed" : "pending"));
        if (c.stage == Stage::faces) setFaceState(*store, clips.back(), IndexState::pending, std::nullopt);
    }
    IndexEventStream stream = events(studio.indexer);
    for (int end = 0; end < 6; ++end) {
        const std::int32_t pid = deadProcess();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const char at = cases[i].ends[end];
            if (at == '.') continue;
            if (at == 'f')
                store->connection()->run("UPDATE clip SET index_through = index_through + 30 WHERE id = ?", {clips[i]});
            if (at == 'd') {
                if (cases[i].stage == Stage::visual) setIndexState(*store, clips[i], IndexState::indexed, std::nullopt);
                if (cases[i].stage == Stage::audio) setAudioState(*store, clips[i], IndexState::indexed, std::nullopt);
                if (cases[i].stage == Stage::faces) setFaceState(*store, clips[i], IndexState::indexed, std::nullopt);
            }
            if (at == 'r') {
                ASSERT_TRUE(resetForReindex(*store, clips[i], Date::now(), ReadAgain::asked));
                setIndexState(*store, clips[i], IndexState::indexed, std::nullopt);
            }
            // Taken up again as the stage does, keeping what earlier ends
            // noted.
            markUnderWay(*store, clips[i], cases[i].stage);
            holdBy(clips[i], "ended-" + std::to_string(pid), pid);
        }
        studio.indexer.withState([](Indexer::State& state) {
            for (Stage stage : allFailedStages) (state.*suspectsOf(stage)).clear();
        });
        takeBackDeadClaims(studio);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(cases[i].name) + ", after end " + std::to_string(end + 1));
            const char expected = cases[i].after[end];
            const Clip row = *clip(*store, clips[i]);
            EXPECT_EQ(stateOf(row, cases[i].stage), expected == 'F' ? IndexState::failed : IndexState::indexing);
            const bool alone = studio.indexer.withState(
                [&](Indexer::State& state) { return (state.*suspectsOf(cases[i].stage)).contains(clips[i]); });
            EXPECT_EQ(alone, expected == 'a');
            for (Stage other : allFailedStages) {
                if (other == cases[i].stage) continue;
                EXPECT_FALSE(studio.indexer.withState([&](Indexer::State& state) {
                    return (state.*suspectsOf(other)).contains(clips[i]);
                })) << "only the stage that was under way reads alone";
            }
            EXPECT_EQ(store->connection()->int64Column("SELECT failed_attempts FROM clip WHERE id = ?", {clips[i]}),
                      std::vector<std::int64_t>{expected == 'F' ? 3 : 0})
                << "its automatic attempts used up only when it is failed";
        }
    }

    std::vector<std::size_t> culprits;
    std::vector<ClipID> culpritClips;
    std::vector<std::string> sentences;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].after[5] == 'F') {
            culprits.push_back(i);
            culpritClips.push_back(clips[i]);
            sentences.push_back(std::string("Tarnix stopped while reading ") + cases[i].name + ".mov.");
        }
    expectFailedWith(stream, sentences);
    const std::vector<ClipID> resumed = idsOf(resumeIndexing(studio).queued);
    for (std::size_t i : culprits)
        EXPECT_EQ(std::find(resumed.begin(), resumed.end(), clips[i]), resumed.end())
            << cases[i].name << ": resuming leaves it failed";
    EXPECT_EQ(retryFailed(studio, culpritClips), static_cast<std::int64_t>(culprits.size()));
    for (std::size_t i : culprits) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(stateOf(*clip(*store, clips[i]), cases[i].stage), IndexState::pending);
        EXPECT_EQ(store->connection()->int64Column("SELECT count(*) FROM clip WHERE id = ? AND (index_error IS NOT "
                                                   "NULL OR audio_error IS NOT NULL OR face_error IS NOT NULL)",
                                                   {clips[i]}),
                  std::vector<std::int64_t>{0})
            << "Retry starts its count again";
    }
}

// The sync pass reads one clip's sound at a time under its claim, with a
// note in its sound. An end of the process during the read counts against
// that clip, whatever ended it; the sixth leaves its sound failed with its
// sentence, so that no pass reads it again until Retry. A read finished
// between two ends starts the count again; an end at which the clip was
// not read leaves it as it was.
TEST_F(ResumeTest, AClipWhoseSoundEndsTheSyncPassSixTimesIsLeftOutOfTheSyncPassesUntilRetry) {
    struct Case {
        const char* name;
        // At each of the six ends: '.' not read, 'u' read, 'd' read whole
        // meanwhile and read again.
        const char* ends;
        bool failed;
    } cases[] = {
        {"the sync culprit", "uuuuuu", true},
        {"read whole after the third", "uuuduu", false},
        {"not read at the fourth", "uuu.uu", false},
    };
    std::vector<ClipID> clips;
    for (const Case& c : cases) clips.push_back(clipWith(std::string(c.name) + ".mov", "indexed", "indexed"));
    IndexEventStream stream = events(studio.indexer);
    for (int end = 0; end < 6; ++end) {
        const std::int32_t pid = deadProcess();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const char at = cases[i].ends[end];
            if (at == '.') continue;
            if (at == 'd') endSoundRead(*store, clips[i]);
            noteSoundRead(*store, clips[i]);
            holdBy(clips[i], "ended-sync-" + std::to_string(pid), pid);
        }
        takeBackDeadClaims(studio);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(cases[i].name) + ", after end " + std::to_string(end + 1));
            const bool failedNow = cases[i].failed && end == 5;
            EXPECT_EQ(clip(*store, clips[i])->audioState, failedNow ? IndexState::failed : IndexState::indexed);
            EXPECT_EQ(store->connection()->int64Column("SELECT failed_attempts FROM clip WHERE id = ?", {clips[i]}),
                      std::vector<std::int64_t>{failedNow ? 3 : 0});
        }
    }
    expectFailedWith(stream, {"Tarnix stopped while reading the sync culprit.mov."});

    // The others' sound has no decoded audio here: read and not heard.
    const SyncPass pass = studio.sync.syncStage.pass(project);
    EXPECT_EQ(pass.failed, 2) << "the pass reads the others' sound, not the culprit's";
    EXPECT_EQ(store->connection()->int64Column("SELECT count(*) FROM clip WHERE audio_error IS NOT NULL AND "
                                               "audio_state = 'indexed'"),
              std::vector<std::int64_t>{0})
        << "a read done starts the count again";
    resumeIndexing(studio);
    EXPECT_EQ(clip(*store, clips[0])->audioState, IndexState::failed) << "resuming leaves it failed";
    EXPECT_EQ(retryFailed(studio, std::vector<ClipID>{clips[0]}), 1);
    EXPECT_EQ(clip(*store, clips[0])->audioState, IndexState::pending);
    EXPECT_EQ(queues(studio.indexer).audio.back(), clips[0]) << "heard again, then synced again";
}

TEST_F(ResumeTest, FailedClipsUnderThreeAttemptsComeBack) {
    const ClipID retried = clipWith("retried.mov", "failed");
    const ClipID given = clipWith("given.mov", "failed");
    store->connection()->run("UPDATE clip SET failed_attempts = 3 WHERE id = ?", {given});
    const Resumed resumed = resumeIndexing(studio);
    EXPECT_EQ(idsOf(resumed.queued), std::vector<ClipID>{retried});
}

TEST_F(ResumeTest, ADriveChangeQueuesThePendingClipsThatCanBeReadNow) {
    const std::vector<ClipID> there{clipWith("a.mov", "pending"), clipWith("b.mov", "indexing"),
                                    clipWith("c.mov", "indexed", "pending")};
    clipWith("offline.mov", "pending", "pending", MediaKind::video, std::nullopt, false);
    int told = 0;
    studio.onIndexChanged = [&] { ++told; };
    studio.footage.reachable[there[0]] = false;
    const std::int64_t generation = indexGeneration(studio);
    const std::size_t lines = testing::loggedIn("commands").size();

    volumesChanged(studio);
    EXPECT_TRUE(studio.footage.reachable.empty());
    EXPECT_EQ(queues(studio.indexer).visual, (std::vector<ClipID>{there[0], there[1]}));
    EXPECT_EQ(queues(studio.indexer).audio, std::vector<ClipID>{there[2]});
    EXPECT_TRUE(testing::commandLoggedSince(lines, "volumes changed: 3 clips queued again"));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(indexGeneration(studio), generation + 1);

    std::filesystem::remove_all(dir / "media");
    const std::size_t after = testing::loggedIn("commands").size();
    volumesChanged(studio);
    EXPECT_FALSE(testing::commandLoggedSince(after, "volumes changed"));
    EXPECT_EQ(told, 2) << "the windows hear of every drive change";
}

} // namespace
} // namespace tarnix
