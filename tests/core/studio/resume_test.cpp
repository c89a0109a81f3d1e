#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <unordered_set>

#include <gtest/gtest.h>

#include "core/footage/clip_access.h"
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
#include "store/read_notes.h"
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

// Each end of a process counts against the files it was reading, as its
// read notes tell: a crash record names the file its crashing thread read,
// the others read beside it only reading alone next, and the third spends
// it; an end without a record (a kill, the system's out-of-memory killer),
// a record naming no file or one left by an older process of the same id
// count against every file read, whose sixth spends it, the pictures'
// only while they got no further. A spent file fails its clip in the stage
// that read it; a reader with no stage of its own is refused it.
TEST_F(ResumeTest, EachEndCountsAgainstTheFileItsCrashingThreadReadOrEveryFileRead) {
    struct Case {
        const char* name;
        const char* reader;
        // At each end: 'c' a crash record naming the file, 'b' one naming
        // another file read beside it, 'q' no record, 'f' no record with
        // its pictures further than at the end before, 'o' the record of
        // an older process of the same id, 'n' a record naming no file.
        const char* ends;
        std::int64_t crashes;
        std::int64_t quiet;
        bool alone;
        // The stage that shows it failed, none when it is not.
        const char* failed;
    } cases[] = {
        {"the culprit", "pictures", "ccc", 3, 0, false, "index_state"},
        {"read beside the culprit", "pictures", "bb", 0, 0, true, nullptr},
        {"killed five times", "pictures", "qqqqq", 0, 5, true, nullptr},
        {"the sixth kill of its sound", "sound", "qqqqqq", 0, 6, true, "audio_state"},
        {"further at the fourth", "pictures", "qqqfqq", 0, 3, true, nullptr},
        {"an older process's record", "faces", "ooo", 0, 3, true, nullptr},
        {"a record naming no file", "faces", "nnnnnn", 0, 6, true, "face_state"},
        {"an offline copy's culprit", "proxy", "ccc", 3, 0, false, nullptr},
    };
    std::vector<Clip> clips;
    for (const Case& c : cases) clips.push_back(*clip(*store, clipWith(std::string(c.name) + ".mov", "indexing")));
    const Clip beside = *clip(*store, clipWith("beside.mov", "indexing"));
    const Clip besideCulprit = *clip(*store, clipWith("culprit beside.mov", "indexing"));
    IndexEventStream stream = events(studio.indexer);
    std::vector<CrashRecord> crashes;
    for (std::size_t end = 0; end < 6; ++end) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            if (end >= std::strlen(c.ends)) continue;
            const std::int32_t pid = deadProcess();
            const Date now = Date::now();
            const auto note = [&](const Clip& read) {
                noteRead(*store, ReadNote{read.path, c.reader, read.id, pid, now}, "ended-" + std::to_string(pid));
            };
            note(clips[i]);
            if (c.ends[end] == 'c') note(beside);
            if (c.ends[end] == 'b') note(besideCulprit);
            const Clip& named = c.ends[end] == 'b' ? besideCulprit : clips[i];
            const Date at{std::floor(now.secondsSince1970)};
            switch (c.ends[end]) {
            case 'c':
            case 'b':
                crashes.push_back(CrashRecord{pid, at, c.reader, named.path});
                break;
            case 'o':
                crashes.push_back(CrashRecord{pid, Date{at.secondsSince1970 - 30}, c.reader, named.path});
                break;
            case 'n':
                crashes.push_back(CrashRecord{pid, at, "", ""});
                break;
            case 'f':
                store->connection()->run("UPDATE clip SET index_through = index_through + 30 WHERE id = ?",
                                         {clips[i].id});
                break;
            }
        }
        noteCrashRecords(studio, crashes);
        takeBackDeadClaims(studio);
    }

    std::vector<std::string> sentences;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::vector<ReadEnds> ends = readEndsOf(*store, clips[i].path);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].crashes, c.crashes);
        EXPECT_EQ(ends[0].quiet, c.quiet);
        EXPECT_EQ(ends[0].alone, c.alone);
        for (const char* column : {"index_state", "audio_state", "face_state"}) {
            const bool failed = c.failed && std::string_view(column) == c.failed;
            EXPECT_EQ(store->connection()->int64Column("SELECT COUNT(*) FROM clip WHERE id = ? AND " +
                                                           std::string(column) + " = 'failed'",
                                                       {clips[i].id}),
                      std::vector<std::int64_t>{failed ? 1 : 0})
                << column;
        }
        if (c.failed) sentences.push_back(std::string("Tarnix stopped while reading ") + c.name + ".mov.");
    }
    for (const ReadEnds& ends : readEndsOf(*store, beside.path)) {
        EXPECT_EQ(ends.crashes + ends.quiet, 0) << "a crash told never counts against a file read beside it";
        EXPECT_TRUE(ends.alone);
    }
    expectFailedWith(stream, sentences);

    // The reader with no stage is refused the file, with the sentence.
    const Clip& copyCulprit = clips.back();
    try {
        studio.access->read(copyCulprit, Reader::proxy);
        ADD_FAILURE() << "a spent file is read";
    } catch (const ReadSpent& spent) {
        EXPECT_STREQ(spent.what(), "Tarnix stopped while reading an offline copy's culprit.mov.");
    }
    EXPECT_NO_THROW(studio.access->read(copyCulprit, Reader::pictures)) << "its other readers read it";
    EXPECT_EQ(retryFailed(studio, std::vector<ClipID>{copyCulprit.id}), 0);
    EXPECT_NO_THROW(studio.access->read(copyCulprit, Reader::proxy)) << "Retry takes it up again";
    EXPECT_TRUE(readEndsOf(*store, copyCulprit.path).empty());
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
