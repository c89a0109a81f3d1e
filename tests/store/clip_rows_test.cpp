/*
 * Writes clip rows through the store's functions and checks them twice over, by reading them back
 * through those functions and by raw SQL on the tables. The raw reads pin the stored texts and
 * numbers, which a round trip through the same mapping code would not catch. GoogleTest builds a
 * new fixture for each test, so a test starts with one project and no clips. Within a test, tables
 * of cases share one store, so a case either resets the row it works on or makes a clip of its
 * own.
 */
#include <gtest/gtest.h>

#include <functional>

#include "store/annotations.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/feedback.h"
#include "store/shot_text.h"
#include "store/stacks.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// Members are initialised from top to bottom: store refers into studio, and project is made
// through studio, so studio must stay the first member.
struct ClipRowsTest : ::testing::Test {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    ProjectID project = studio.addProject();
};

// A path is unique within its project. Adding it a second time returns nothing instead of
// throwing, and leaves the first row as it was.
TEST_F(ClipRowsTest, AddingAKnownPathChangesNothing) {
    const Date before = Date::now();
    const Clip clip =
        tarnix::addClip(store, project, "/Volumes/A/day 1/C0001.MP4", Bytes{1}, MediaKind::video, std::nullopt).value();
    EXPECT_EQ(clip.filename, "C0001.MP4");
    EXPECT_EQ(clip.indexState, IndexState::pending);
    EXPECT_EQ(clip.audioState, IndexState::pending);
    EXPECT_EQ(clip.faceState, IndexState::pending);
    // The time is read before the add and compared with >=, so the check holds even when both fall
    // on the same clock tick.
    EXPECT_GE(std::stod(studio.text("SELECT added_at FROM clip")), before.secondsSince1970);
    // The size was passed as nothing and is stored as NULL. quote() spells that out as text, which
    // keeps it apart from an empty or zero value.
    EXPECT_EQ(studio.text("SELECT quote(bytes) FROM clip"), "NULL");

    // Moving the row off its initial state, then offering another bookmark, kind and size, makes
    // an overwrite visible: the bookmark would read {2} or the state would be back at pending.
    setIndexState(store, clip.id, IndexState::indexed, std::nullopt);
    EXPECT_EQ(tarnix::addClip(store, project, clip.path, Bytes{2}, MediaKind::audio, 5), std::nullopt);
    EXPECT_EQ(bookmark(store, clip.id), Bytes{1});
    EXPECT_EQ(tarnix::clip(store, clip.id)->indexState, IndexState::indexed);
    EXPECT_TRUE(
        tarnix::addClip(store, studio.addProject("Other"), clip.path, std::nullopt, MediaKind::video, std::nullopt));
}

// One path is held by clips in two projects. refreshBookmark works on the project it is given,
// while setBookmarks goes by path alone and reaches both clips.
TEST_F(ClipRowsTest, BookmarksAreKeptPerPath) {
    const ClipID a = studio.addClip(project, "/m/a.mov");
    studio.addClip(studio.addProject("Other"), "/m/a.mov");
    EXPECT_EQ(bookmark(store, a), std::nullopt);
    // False covers two cases: there is no bookmark to store, or the project has no clip at that
    // path.
    EXPECT_FALSE(refreshBookmark(store, project, "/m/a.mov", std::nullopt));
    EXPECT_FALSE(refreshBookmark(store, project, "/m/b.mov", Bytes{1}));
    // An empty bookmark is still a bookmark: it is written, and reads back as empty bytes and not
    // as nothing.
    EXPECT_TRUE(refreshBookmark(store, project, "/m/a.mov", Bytes{}));
    EXPECT_EQ(bookmark(store, a), Bytes{});
    // The result counts row updates, not distinct clips: two entries for a path that two clips
    // hold make 2 x 2 = 4. Entries apply in the order given, so the later {2} is what stays.
    EXPECT_EQ(setBookmarks(store, {{"/m/a.mov", Bytes{1}}, {"/m/a.mov", Bytes{2}}}), 4);
    EXPECT_EQ(bookmark(store, a), Bytes{2});
    EXPECT_EQ(setBookmarks(store, {}), 0);
}

// In a LIKE pattern _ stands for one character and % for any run, and ASCII case is ignored. Used
// unescaped as a pattern, the folder would also match AB1x/z.mov and the /MEDIA path. The file
// named exactly like the folder is not inside it, and A_1%b merely shares its beginning.
TEST_F(ClipRowsTest, PathsInsideAFolderMatchLiterally) {
    for (const char* path : {"/media/A_1%/x.mov", "/media/A_1%/sub/y.mov", "/media/AB1x/z.mov", "/media/A_1%",
                             "/media/A_1%b/w.mov", "/MEDIA/a_1%/v.mov"})
        studio.addClip(project, path);
    // A trailing slash on the folder must make no difference to the result.
    for (const char* folder : {"/media/A_1%", "/media/A_1%/"}) {
        // The order of paths() is not under test, so the result is sorted before comparing.
        std::vector<std::string> found = paths(store, folder);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string>{"/media/A_1%/sub/y.mov", "/media/A_1%/x.mov"})) << folder;
    }
}

TEST_F(ClipRowsTest, ClipsOfAProjectListUndatedFirstThenByName) {
    const ClipID late = studio.addClip(project, "/m/b.mov");
    const ClipID lower = studio.addClip(project, "/m/a.mov");
    const ClipID upper = studio.addClip(project, "/m/Z.mov");
    const ClipID undated = studio.addClip(project, "/m/y.mov");
    // The clip named undated is left out here and so keeps no date. By name it would come last (Z,
    // a, b, y), so its first place comes from the missing date alone. Z and a share date 100 and
    // fall back to byte order, where capitals come first; b has date 200 and ends the list.
    for (ClipID id : {late, lower, upper})
        updateClipProbe(store, id, 10, 25, 1920, 1080, MediaKind::video, true, "FX6", Date{id == late ? 200.0 : 100.0});
    std::vector<ClipID> order;
    for (const Clip& clip : clipsIn(store, project)) order.push_back(clip.id);
    EXPECT_EQ(order, (std::vector<ClipID>{undated, upper, lower, late}));
    EXPECT_EQ(clip(store, lower)->cameraModel, "FX6");
}

TEST_F(ClipRowsTest, TimecodeColumnsRecordWhetherTimecodeWasRead) {
    const ClipID id = studio.addClip(project, "/m/a.mov");
    setIndexState(store, id, IndexState::indexed, std::nullopt);
    // An indexed clip whose timecode was never looked for is listed. Storing "none found" takes it
    // off the list, so timecodeRead, and not the timecode itself, tells whether the look has been
    // done.
    EXPECT_EQ(clipsWithoutTimecode(store).size(), 1u);
    setTimecode(store, id, std::nullopt, "A001");
    EXPECT_TRUE(clipsWithoutTimecode(store).empty());
    EXPECT_EQ(clip(store, id)->timecode, std::nullopt);
    EXPECT_TRUE(clip(store, id)->timecodeRead);
    EXPECT_EQ(clip(store, id)->reel, "A001");

    const SourceTimecode sidecar(1800, 30000, 1001, true, SourceTimecode::Origin::sidecar);
    setTimecode(store, id, sidecar, std::nullopt);
    // One column holds both the drop flag and the origin: drop-frame from a sidecar is stored as
    // 3, non-drop from a container as 0. Changing these numbers would change the meaning of rows
    // already stored.
    EXPECT_EQ(studio.text("SELECT tc_drop FROM clip"), "3");
    EXPECT_EQ(clip(store, id)->timecode, sidecar);
    setTimecode(store, id, SourceTimecode(0, 25, 1, false, SourceTimecode::Origin::container), std::nullopt);
    EXPECT_EQ(studio.text("SELECT tc_drop FROM clip"), "0");

    // A recorder's start kept in samples reads back; a rate that is neither
    // a camera's nor a sample rate does not.
    const SourceTimecode recorder(1728024000, 48000, 1, false, SourceTimecode::Origin::container);
    // 1728024000 / 48000 is 36000.5 seconds, a start between whole seconds, so it has to survive
    // as a sample count.
    setTimecode(store, id, recorder, std::nullopt);
    EXPECT_EQ(clip(store, id)->timecode, recorder);
    // 48000 / 2 gives 24000 units a second. The write does not throw, and the recorder value
    // stored just before must not show through either.
    setTimecode(store, id, SourceTimecode(1728024000, 48000, 2, false, SourceTimecode::Origin::container),
                std::nullopt);
    EXPECT_EQ(clip(store, id)->timecode, std::nullopt);
}

TEST_F(ClipRowsTest, IndexStateMovesTheOtherColumnsByRule) {
    struct Case {
        IndexState state;
        const char* expected; // index_state|index_through|audio_state|face_state|failed_attempts
    };
    // Indexing leaves the other columns alone. Failed clears index_through but does not itself
    // raise failed_attempts. Pending also sends audio and faces back to pending, and indexed
    // clears both index_through and the attempts.
    const Case cases[] = {
        {IndexState::indexing, "indexing|12.0|indexed|failed|3"},
        {IndexState::failed, "failed|0.0|indexed|failed|3"},
        {IndexState::pending, "pending|0.0|pending|pending|3"},
        {IndexState::indexed, "indexed|0.0|indexed|failed|0"},
    };
    const ClipID id = studio.addClip(project, "/m/a.mov");
    for (const Case& c : cases) {
        // Every case starts from values that no rule writes, so a column left alone can be told
        // from one that was reset. index_state is carried over from the case before, which is
        // harmless because the call overwrites it.
        studio.sql->run(
            "UPDATE clip SET index_through = 12, audio_state = 'indexed', face_state = 'failed', failed_attempts = 3");
        setIndexState(store, id, c.state, "why");
        EXPECT_EQ(studio.text(
                      "SELECT index_state || '|' || index_through || '|' || audio_state || '|' || face_state || '|' || "
                      "failed_attempts FROM clip"),
                  c.expected);
        // The error text is stored whatever the state is, even for indexed.
        EXPECT_EQ(clip(store, id)->indexError, "why");
    }
    // This relies on the indexed case being the last in the table.
    EXPECT_EQ(clipsWithState(store, IndexState::indexed).size(), 1u);
    setHasAudio(store, id, false);
    EXPECT_FALSE(clip(store, id)->hasAudio);
}

// Each thing the user makes on a shot counts, on any of the clip's shots;
// what the pipeline writes (attributes) and work on another clip's shots
// do not.
TEST_F(ClipRowsTest, UserWorkIsWhatTheUserMadeOnTheClipsOwnShots) {
    const ClipID other = studio.addClip(project, "/m/other.mov");
    const ShotID elsewhere = studio.addShots(other, 1).at(0);
    const StackID selects = insertStack(store, project, "Selects", std::nullopt).id;
    // make receives a shot of the clip under test and does the work; holds is the answer expected
    // afterwards.
    struct Case {
        const char* name;
        std::function<void(ShotID)> make;
        bool holds;
    };
    const Case cases[] = {
        {"nothing", [](ShotID) {}, false},
        {"a select in a stack",
         [&](ShotID shot) {
             insertRange(store, selects, shot, {0, 1}, std::nullopt, std::nullopt, std::nullopt);
         },
         true},
        {"a moment pick",
         [&](ShotID shot) {
             insertRange(store, selects, shot, {0, 1}, std::nullopt, std::string("arrival"), std::nullopt);
         },
         true},
        {"a note",
         [&](ShotID shot) {
             insertAnnotation(store, shot, {0, 1}, "the gull lands");
         },
         true},
        {"a reject", [&](ShotID shot) { setShotsRejected(store, {shot}, true); }, true},
        {"a reject taken back",
         [&](ShotID shot) {
             // What counts is how the shot stands now, not that it was once touched.
             setShotsRejected(store, {shot}, true);
             setShotsRejected(store, {shot}, false);
         },
         false},
        {"a seen mark", [&](ShotID shot) { setShotSeen(store, {shot}, true); }, true},
        {"search feedback",
         [&](ShotID shot) { addFeedback(store, "gull", std::vector<float>(StudioStore::vectorValues), shot, true); },
         true},
        {"an attribute of the pipeline's",
         [&](ShotID shot) {
             writeShotAttributes(store, shot, {{"luma", 0.5}}, {});
         },
         false},
        {"work on another clip's shot",
         [&](ShotID) {
             insertAnnotation(store, elsewhere, {0, 1}, "the other take");
         },
         false},
    };
    for (const Case& c : cases) {
        // A clip of its own for each case keeps the work of earlier cases out of the answer.
        const ClipID clip = studio.addClip(project, std::string("/m/") + c.name + ".mov");
        const std::vector<ShotID> shots = studio.addShots(clip, 2);
        // The work goes on the second of two shots, so a check that looked at the first shot alone
        // would fail.
        c.make(shots.back());
        EXPECT_EQ(holdsUserWork(store, clip), c.holds) << c.name;
    }
}

// The mark a look leaves stays until the file is taken as read again.
TEST_F(ClipRowsTest, AFileFoundChangedStaysSoUntilItsStampIsTakenAgain) {
    const ClipID clip = studio.addClip(project, "/m/a.mov");
    setFileStamp(store, clip, {100, 1714564800}, "00000000000000aa");
    EXPECT_EQ(keptFile(store, clip), (KeptFile{{100, 1714564800}, "00000000000000aa", false}));
    // Marking sets the flag and keeps the old stamp and text, so what was last read is still
    // known.
    markFileChanged(store, clip);
    EXPECT_EQ(keptFile(store, clip), (KeptFile{{100, 1714564800}, "00000000000000aa", true}));
    EXPECT_EQ(clipsWithChangedFiles(store), std::unordered_set<ClipID>{clip});
    // A new stamp replaces the whole record: the missing text clears the old one instead of
    // keeping it, and the changed mark goes.
    setFileStamp(store, clip, {120, 1714564900}, std::nullopt);
    EXPECT_EQ(keptFile(store, clip), (KeptFile{{120, 1714564900}, std::nullopt, false}));
    EXPECT_TRUE(clipsWithChangedFiles(store).empty());
    EXPECT_EQ(keptFile(store, ClipID(999)), std::nullopt);
}

} // namespace
} // namespace tarnix
