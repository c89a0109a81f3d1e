/*
 * Checks how a clip's failure is worded, how failed clips are listed and how they are put back to
 * be indexed again. The table test hands made-up failures straight to failureSentence. The fixture
 * tests write clip rows with chosen stage states into the store, call failedClips, requeueClips or
 * retryFailed, and read the outcome from the rows, the indexer's queues, the command log and the
 * timing table. Store and indexer belong to one service, so a retry shows both as changed states
 * in the database and as ids waiting in memory. Timing rows are read after the service's queue has
 * been drained.
 */
#include <gtest/gtest.h>

#include "core/indexing/failed_clips.h"
#include "core/indexing/indexer.h"
#include "core/indexing/progress.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/studio_store.h"
#include "support/footage_fixture.h"

namespace tarnix {
namespace {

using Stage = FailedClip::Stage;

// Stages and error texts are passed apart so that a case can have a failed stage without text, or
// text for a stage that did not fail. The filename is fixed because the expected sentences name
// A001.mov.
FailedClip failedWith(std::vector<Stage> stages, std::map<Stage, std::string> errors) {
    FailedClip failed;
    failed.clip.filename = "A001.mov";
    failed.stages = std::move(stages);
    failed.errors = std::move(errors);
    return failed;
}

// Rules are tried in order and the first match wins, so moving one can change a sentence even if
// no wording is touched. A format code on the audio stage beats ENOSPC on the visual one. The
// speech rule wants its word at the start of the collected text: "decode" from the visual stage
// pushes it back and the general sentence is used, while a visual stage without text leaves it in
// front. The faces and audio sentences need that stage to be the lone failure.
TEST(FailureSentence, FirstMatchingRuleWordsTheFailure) {
    const std::string unsupported = "Tarnix can't read A001.mov. The format isn't supported.";
    const std::string diskFull = "The disk is full. Free some space and try again.";
    const std::string unread = "Tarnix couldn't read A001.mov.";
    struct Case {
        const char* name;
        FailedClip failed;
        std::string sentence;
    } cases[] = {
        {"a format code outranks a full disk on another stage",
         failedWith({Stage::visual, Stage::audio}, {{Stage::visual, "ENOSPC"}, {Stage::audio, "error -11829"}}),
         unsupported},
        {"unsupported in capitals", failedWith({Stage::visual}, {{Stage::visual, "UNSUPPORTED codec"}}), unsupported},
        {"no track", failedWith({Stage::visual}, {{Stage::visual, "No video or audio track: A001.mov"}}), unsupported},
        {"every format code", failedWith({Stage::audio}, {{Stage::audio, "-11834"}}), unsupported},
        {"disk full", failedWith({Stage::visual}, {{Stage::visual, "database or disk is full"}}), diskFull},
        {"no space", failedWith({Stage::faces}, {{Stage::faces, "No space left on device"}}), diskFull},
        // Stored before busy writes were waited out, or by a stage that
        // records them: the file was never the trouble.
        {"a lock held past the wait",
         failedWith({Stage::faces}, {{Stage::faces, "SQLite error 5: database is locked"}}),
         "The studio was busy while Tarnix indexed A001.mov. Try again."},
        {"enospc in lower case is no disk rule", failedWith({Stage::visual}, {{Stage::visual, "enospc"}}), unread},
        {"speech", failedWith({Stage::audio}, {{Stage::audio, "speech: offline"}}),
         "A001.mov couldn't be transcribed. Try again when this computer is online."},
        {"speech after a visual error is no longer at the start",
         failedWith({Stage::visual, Stage::audio}, {{Stage::visual, "decode"}, {Stage::audio, "speech: offline"}}),
         unread},
        {"a stage without text adds nothing",
         failedWith({Stage::visual, Stage::audio}, {{Stage::audio, "speech: offline"}}),
         "A001.mov couldn't be transcribed. Try again when this computer is online."},
        {"faces alone", failedWith({Stage::faces}, {{Stage::faces, "model"}}),
         "Tarnix couldn't look for faces in A001.mov."},
        {"faces and audio", failedWith({Stage::audio, Stage::faces}, {{Stage::faces, "model"}}), unread},
        {"audio alone", failedWith({Stage::audio}, {}), "Tarnix couldn't read the audio in A001.mov."},
        {"visual alone", failedWith({Stage::visual}, {{Stage::visual, "decode"}}), unread},
        {"the text of a stage that did not fail is not read",
         failedWith({Stage::faces}, {{Stage::visual, "unsupported"}}), "Tarnix couldn't look for faces in A001.mov."},
    };
    // Several cases expect the same sentence, so the name is what tells a reader which one failed.
    for (const Case& c : cases) EXPECT_EQ(failureSentence(c.failed), c.sentence) << c.name;
}

struct FailedClipsTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    // Members are built from top to bottom: `studio` and `store` refer into `service`, and
    // `project` is created through `store`. Moving `service` below them would make them refer to
    // something not yet built.
    testing::FootageService service;
    Studio& studio = service.studio();
    StudioStore& store = service.store();
    testing::TempDir files;
    ProjectID project = createProject(store, "Shoot", {}, true).id;

    // A clip whose stages are as given; its file exists unless `present` is
    // false.
    ClipID clipWith(const std::string& name, const std::string& visual, const std::string& audio,
                    const std::string& faces, std::int64_t attempts = 0, bool present = true,
                    MediaKind kind = MediaKind::video) {
        const std::filesystem::path file = files / name;
        // A clip without its file still has a row, but retryFailed leaves it failed, as gone.mov
        // shows below.
        if (present) testing::writeFile(file);
        const ClipID id = addClip(store, project, file.string(), std::nullopt, kind, std::nullopt)->id;
        // The states are written with plain SQL, so no stage has to run and fail to reach them.
        // index_error is 'decode' whatever the states are, which lets a test see whether a retry
        // cleared the text.
        store.connection()->run("UPDATE clip SET index_state = ?, audio_state = ?, face_state = ?, failed_attempts = ?,"
                                " index_error = 'decode' WHERE id = ?",
                                {visual, audio, faces, attempts, id});
        return id;
    }

    // Reads the row afresh and joins its states in the order visual, audio, faces:
    // "failed/pending/pending" is a clip whose pictures failed and whose other stages have not
    // run.
    std::string states(ClipID id) {
        const Clip row = *clip(store, id);
        return std::string(toText(row.indexState)) + "/" + std::string(toText(row.audioState)) + "/" +
               std::string(toText(row.faceState));
    }

    IndexerQueues queued() { return queues(studio.indexer); }

    // The details of the timing rows of "retry_failed", oldest first.
    std::vector<std::optional<std::string>> retryDetails() {
        // Lets work still waiting on the service's queue finish first, or a timing row could be
        // missing from the result.
        service.service.queue.drain();
        // A NULL detail comes back as nullopt and keeps its place in the list, because a retry
        // without a list of clips records its row that way.
        return store.connection()->rows("SELECT detail FROM timing WHERE action = 'retry_failed' ORDER BY rowid", {},
                                        [](const Statement& row) { return row.optionalText(0); });
    }
};

TEST_F(FailedClipsTest, ListsFailedClipsOfAProjectWithTheirSentences) {
    const ClipID first = clipWith("a.mov", "failed", "pending", "pending");
    clipWith("b.mov", "indexed", "indexed", "indexed");
    const ProjectID other = createProject(store, "Other", {}, true).id;
    const ClipID elsewhere = addClip(store, other, "/x/c.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    // Sets the face state and no error text, so the sentence for c.mov has to come from the failed
    // stage alone.
    store.connection()->run("UPDATE clip SET face_state = 'failed' WHERE id = ?", {elsewhere});

    const std::vector<ClipFailure> mine = failedClips(studio, project);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].clip.id, first);
    EXPECT_EQ(mine[0].stages, std::vector<Stage>{Stage::visual});
    // The stored text is 'decode', which matches none of the special rules, so the general
    // sentence is left.
    EXPECT_EQ(mine[0].reason, "Tarnix couldn't read a.mov.");
    // Without a project the list covers both of them, and the clip added first comes first.
    const std::vector<ClipFailure> all = failedClips(studio, std::nullopt);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].reason, "Tarnix couldn't look for faces in c.mov.");
    // Without the drain, a count of zero could just mean that a row had not been written yet.
    service.service.queue.drain();
    EXPECT_EQ(store.connection()->int64Column("SELECT COUNT(*) FROM timing"), std::vector<std::int64_t>{0})
        << "a plain read is no command";
}

TEST_F(FailedClipsTest, AutomaticRetryLeavesClipsThatFailedThreeTimes) {
    const ClipID twice = clipWith("twice.mov", "failed", "pending", "pending", 2);
    const ClipID thrice = clipWith("thrice.mov", "failed", "pending", "pending", 3);

    // Two failed attempts are still under the limit and three are not, so `twice` is the one clip
    // put back.
    EXPECT_EQ(requeueClips(studio, std::nullopt, false, false), 1);
    EXPECT_EQ(states(twice), "pending/pending/pending");
    EXPECT_EQ(clip(store, twice)->indexError, std::nullopt);
    EXPECT_EQ(states(thrice), "failed/pending/pending");
    EXPECT_TRUE(queued().visual.empty()) << "automatic callers queue pending clips themselves";

    // Returns 1 and not 2: `twice` is pending by now and no longer counts as failed. This call has
    // no limit on attempts, so it takes `thrice` as well.
    EXPECT_EQ(retryFailed(studio, std::nullopt), 1);
    EXPECT_EQ(states(thrice), "pending/pending/pending");
    // Starting again from 0 also gives the clip its automatic retries back, should it fail once
    // more.
    EXPECT_EQ(store.connection()->int64Column("SELECT failed_attempts FROM clip WHERE id = ?", {thrice}),
              std::vector<std::int64_t>{0});
    // `twice` is missing here although it is pending too: requeueClips reset its row without
    // queueing it, and retryFailed queues just what it put back itself.
    EXPECT_EQ(queued().visual, std::vector<ClipID>{thrice});
}

TEST_F(FailedClipsTest, RetrySortsStagesIntoQueuesAndCountsEachClipOnce) {
    setFacesEnabled(store, true);
    const ClipID both = clipWith("both.mov", "failed", "failed", "pending");
    const ClipID audio = clipWith("audio.mov", "indexed", "failed", "indexed");
    const ClipID faces = clipWith("faces.mov", "indexed", "indexed", "failed");
    const ClipID photo = clipWith("still.jpg", "indexed", "failed", "indexed", 0, true, MediaKind::photo);
    const ClipID offline = clipWith("gone.mov", "failed", "pending", "pending", 0, false);
    const ClipID held = clipWith("held.mov", "failed", "pending", "pending");
    // A heartbeat from this moment makes the claim of the other indexer a live one. The retry must
    // leave such a clip alone, or two processes would work on it at once.
    store.connection()->run("UPDATE clip SET indexer = 'other', indexer_pid = 1, heartbeat = ? WHERE id = ?",
                            {Date::now(), held});
    // Remembers how long the log is now, so that lines written earlier cannot satisfy the check
    // below.
    const std::size_t lines = testing::loggedIn("commands").size();

    EXPECT_EQ(retryFailed(studio, std::nullopt), 3);
    const IndexerQueues after = queued();
    // `both` failed in pictures and sound but waits in the visual queue alone. The audio queue
    // holds the clip whose pictures were already indexed.
    EXPECT_EQ(after.visual, std::vector<ClipID>{both});
    EXPECT_EQ(after.audio, std::vector<ClipID>{audio});
    EXPECT_EQ(states(faces), "indexed/indexed/pending") << "queued for faces when an analyzer is there";
    EXPECT_EQ(states(photo), "indexed/pending/indexed") << "reset, though no queue takes a photo's audio";
    EXPECT_EQ(states(offline), "failed/pending/pending");
    EXPECT_EQ(states(held), "failed/pending/pending");
    EXPECT_TRUE(testing::commandLoggedSince(lines, "retry_failed: 3 clips queued again"));
    EXPECT_EQ(retryDetails(), std::vector<std::optional<std::string>>{std::nullopt});
}

TEST_F(FailedClipsTest, RetryTakesOnlyTheListedClips) {
    const ClipID first = clipWith("a.mov", "failed", "pending", "pending");
    clipWith("b.mov", "failed", "pending", "pending");
    const std::size_t lines = testing::loggedIn("commands").size();
    // An empty list means no clips, whereas nullopt means every failed clip, so both clips stay
    // failed here.
    EXPECT_EQ(retryFailed(studio, std::vector<ClipID>{}), 0);
    EXPECT_FALSE(testing::commandLoggedSince(lines, "retry_failed:")) << "nothing put back, nothing said";
    EXPECT_EQ(retryFailed(studio, std::vector<ClipID>{first}), 1);
    // The retry of nothing still leaves a timing row, though it logs no line. The detail is
    // written when a list was given.
    EXPECT_EQ(retryDetails(), (std::vector<std::optional<std::string>>{"0 clips", "1 clips"}));
    EXPECT_EQ(failedClips(studio, std::nullopt).size(), 1u);
}

} // namespace
} // namespace tarnix
