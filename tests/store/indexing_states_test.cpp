/*
 * Checks how clips move through the indexing stages for pictures, sound, faces and voices, and who
 * may work on them. Each test writes clip rows directly into the wanted state, calls the store
 * functions with a fixed time, and compares the lists returned or the columns left behind. A claim
 * is an indexer's name with a heartbeat, and whether it is live depends on the age of that
 * heartbeat at the time passed in. The last test instead finds the project that holds most of a
 * list of paths.
 */
#include <gtest/gtest.h>

#include "store/claims.h"
#include "store/clips.h"
#include "studio_fixture.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::StudioFixture;
using Stage = FailedClip::Stage;

using testing::nov14;

struct IndexingStatesTest : ::testing::Test {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    ProjectID project = studio.addProject();
    const IndexerID self{"self", 1};
    const IndexerID other{"other", 2};

    // The argument is a raw SQL list of assignments; an empty one leaves the clip as it was added.
    // It also becomes part of the path, after the last inserted row id, which keeps the paths of
    // successive clips apart.
    ClipID clipWith(const std::string& set) {
        const ClipID id = studio.addClip(project, "/m/" + std::to_string(studio.sql->lastInsertRowId()) + set);
        if (!set.empty()) studio.sql->run("UPDATE clip SET " + set + " WHERE id = ?", {id});
        return id;
    }

    static std::vector<ClipID> ids(const std::vector<Clip>& clips) {
        std::vector<ClipID> out;
        for (const Clip& clip : clips) out.push_back(clip.id);
        return out;
    }
};

TEST_F(IndexingStatesTest, ClaimableWorkSkipsLiveClaimsOfOthers) {
    const ClipID free = clipWith("");
    const ClipID mine = clipWith("indexer = 'self', heartbeat = 1700000000");
    const ClipID theirs = clipWith("indexer = 'other', heartbeat = 1700000000");
    // This heartbeat is 61 seconds older than the two above, which is enough for another indexer's
    // claim to lapse and the clip to be offered again.
    const ClipID stale = clipWith("indexer = 'other', heartbeat = 1699999939");
    EXPECT_EQ(ids(clipsWithState(store, IndexState::pending, self, Date{nov14})),
              (std::vector<ClipID>{free, mine, stale}));
    (void)theirs;

    // The clips above have their sound pending as well, but their pictures are not indexed yet, so
    // only this clip is ready for the audio stage.
    const ClipID audio = clipWith("index_state = 'indexed'");
    EXPECT_EQ(ids(clipsWithAudioState(store, IndexState::pending, self, Date{nov14})), std::vector<ClipID>{audio});
}

TEST_F(IndexingStatesTest, UnfinishedWorkIsSplitByTheStageLeft) {
    const ClipID staleIndexing = clipWith("index_state = 'indexing', indexer = 'x', heartbeat = 1699999939");
    // A live claim keeps a clip out of every list, whoever holds it, as the call below is not told
    // who is asking.
    const ClipID freshIndexing = clipWith("index_state = 'indexing', indexer = 'self', heartbeat = 1700000000");
    const ClipID photo = clipWith("index_state = 'indexed', kind = 'photo', face_state = 'indexed'");
    // Its voices are pending too, but the clip is listed for sound alone, because voices are taken
    // up only after the sound is indexed.
    const ClipID video = clipWith("index_state = 'indexed', audio_state = 'indexing', face_state = 'indexed'");
    const ClipID faces = clipWith("index_state = 'indexed', audio_state = 'indexed', speaker_state = 'indexed'");
    const ClipID voices = clipWith("index_state = 'indexed', audio_state = 'indexed', face_state = 'indexed'");
    const ClipID done =
        clipWith("index_state = 'indexed', audio_state = 'indexed', face_state = 'indexed', speaker_state = 'indexed'");
    (void)freshIndexing, (void)photo, (void)done;
    const UnfinishedWork all = unfinishedAndUnclaimed(store, std::nullopt, Date{nov14});
    EXPECT_EQ(all.visual, std::vector<ClipID>{staleIndexing});
    EXPECT_EQ(all.audio, std::vector<ClipID>{video});
    EXPECT_EQ(all.faces, std::vector<ClipID>{faces});
    EXPECT_EQ(all.speakers, std::vector<ClipID>{voices}) << "voices wait for the sound, and photos have none";

    // A long list is one bound value, not one parameter per clip.
    std::vector<ClipID> many(600'000, ClipID(999'999));
    many.push_back(video);
    EXPECT_EQ(unfinishedAndUnclaimed(store, many, Date{nov14}), (UnfinishedWork{{}, {video}, {}, {}}));
    // An empty list selects no clips, whereas no list at all, as in the first call, selects every
    // clip.
    EXPECT_EQ(unfinishedAndUnclaimed(store, std::vector<ClipID>{}, Date{nov14}), UnfinishedWork{});
}

TEST_F(IndexingStatesTest, ResetsLeaveLiveClaimsAndOtherStagesAlone) {
    const ClipID held = clipWith("index_state = 'indexed', indexer = 'other', heartbeat = 1699999990");
    const ClipID free = clipWith("index_state = 'indexed', index_through = 9, face_state = 'failed', face_error = 'f', "
                                 "failed_attempts = 2");
    EXPECT_FALSE(resetForReindex(store, held, Date{nov14}, ReadAgain::asked));
    EXPECT_TRUE(resetForReindex(store, free, Date{nov14}, ReadAgain::asked));
    // The reset puts the pictures and the failed faces back to pending and index_through to 0, but
    // keeps the old error text and the count of attempts.
    EXPECT_EQ(
        studio.text("SELECT index_state || index_through || face_state || face_error || failed_attempts FROM clip "
                    "WHERE id = ?",
                    {free}),
        "pending0.0pendingf2");

    const ClipID audioFailed = clipWith("index_state = 'indexed', audio_state = 'failed', audio_error = 'a', "
                                        "face_state = 'indexing', failed_attempts = 4");
    EXPECT_EQ(resetFailed(store, audioFailed, false, Date{nov14}), std::vector<Stage>{Stage::audio});
    // Joining with || gives NULL as soon as one part is NULL, so quote() turns the cleared error
    // into the word NULL. Only the failed stage changes: the faces stay under way and the attempts
    // stay at 4.
    EXPECT_EQ(studio.text("SELECT index_state || audio_state || quote(audio_error) || face_state || failed_attempts "
                          "FROM clip WHERE id = ?",
                          {audioFailed}),
              "indexedpendingNULLindexing4");
    EXPECT_TRUE(resetFailed(store, audioFailed, true, Date{nov14}).empty());
}

TEST_F(IndexingStatesTest, FailedClipsListTheirStagesAndErrors) {
    const ClipID a =
        clipWith("index_state = 'failed', face_state = 'failed', face_error = 'no faces', failed_attempts = 2");
    clipWith("index_state = 'indexed'");
    countFailure(store, a);
    const auto failed = failedClips(store, project);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].clip.id, a);
    EXPECT_EQ(failed[0].stages, (std::vector<Stage>{Stage::visual, Stage::faces}));
    // The pictures failed without an error text, so they are listed as a stage but have no entry
    // among the errors.
    EXPECT_EQ(failed[0].errors, (std::map<Stage, std::string>{{Stage::faces, "no faces"}}));
    EXPECT_EQ(failed[0].attempts, 3);
    EXPECT_TRUE(failedClips(store, ProjectID(project.raw + 1)).empty());

    setAudioState(store, a, IndexState::failed, "muted");
    // Passing no error clears the stored one: "no faces" becomes NULL as the stage succeeds.
    setFaceState(store, a, IndexState::indexed, std::nullopt);
    EXPECT_EQ(
        studio.text("SELECT audio_state || audio_error || face_state || quote(face_error) FROM clip WHERE id = ?", {a}),
        "failedmutedindexedNULL");
    EXPECT_EQ(failedStageFromText("faces"), Stage::faces);
    EXPECT_EQ(failedStageFromText("Faces"), std::nullopt);
}

// A stage's success clears the clip's attempts only when no other stage of
// it has failed or is still under way: a clip whose sound ends the process
// every time keeps counting while its faces succeed.
TEST_F(IndexingStatesTest, ClearingAttemptsWaitsForTheClipsOtherStages) {
    struct Case {
        const char* states;
        std::int64_t attemptsAfter;
    } cases[] = {
        {"index_state = 'indexed', audio_state = 'indexed', face_state = 'indexed'", 0},
        {"index_state = 'indexed', audio_state = 'indexed', face_state = 'pending'", 0},
        {"index_state = 'indexed', audio_state = 'indexing', face_state = 'indexed'", 2},
        {"index_state = 'indexed', audio_state = 'indexed', face_state = 'indexing'", 2},
        {"index_state = 'indexed', audio_state = 'failed', face_state = 'indexed'", 2},
        {"index_state = 'failed', audio_state = 'pending', face_state = 'indexed'", 2},
    };
    // This clip would qualify for clearing itself, so its 2 shows that a call touches only the
    // clip it names.
    const ClipID beside = clipWith("index_state = 'indexed', failed_attempts = 2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.states);
        const ClipID id = clipWith(std::string(c.states) + ", failed_attempts = 2");
        clearAttempts(store, id);
        EXPECT_EQ(studio.text("SELECT failed_attempts FROM clip WHERE id = ?", {id}), std::to_string(c.attemptsAfter));
        EXPECT_EQ(studio.text("SELECT failed_attempts FROM clip WHERE id = ?", {beside}), "2") << "another clip";
    }
}

TEST_F(IndexingStatesTest, ProjectHoldingMostPathsWinsTiesBySmallestId) {
    const ProjectID seven = studio.addProject("seven");
    const ProjectID three = studio.addProject("three");
    std::vector<std::string> paths;
    for (int i = 0; i < 1000; ++i) paths.push_back("/p/" + std::to_string(i));
    for (int i = 0; i < 5; ++i) {
        // The first project holds paths 0, 150, 300, 450 and 600, the second the one after each,
        // so the matches are spread over the list and tie at five.
        studio.addClip(seven, paths[i * 150]);
        studio.addClip(three, paths[i * 150 + 1]);
    }
    // Both hold five of the paths; the older project has the smaller id.
    EXPECT_EQ(projectHolding(store, paths), seven);
    EXPECT_EQ(projectHolding(store, {}), std::nullopt);
    // The first clip added to the fresh store has id 1. The second project holds paths[1] but not
    // paths[0], so the same lookup there finds nothing.
    EXPECT_EQ(clipID(store, seven, paths[0]), ClipID(1));
    EXPECT_EQ(clipID(store, three, paths[0]), std::nullopt);
}

} // namespace
} // namespace tarnix
