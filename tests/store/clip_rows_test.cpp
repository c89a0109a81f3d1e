#include <gtest/gtest.h>

#include "store/claims.h"
#include "store/clips.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct ClipRowsTest : ::testing::Test {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    ProjectID project = studio.addProject();
};

TEST_F(ClipRowsTest, AddingAKnownPathChangesNothing) {
    const Date before = Date::now();
    const Clip clip =
        tarnix::addClip(store, project, "/Volumes/A/day 1/C0001.MP4", Bytes{1}, MediaKind::video, std::nullopt).value();
    EXPECT_EQ(clip.filename, "C0001.MP4");
    EXPECT_EQ(clip.indexState, IndexState::pending);
    EXPECT_EQ(clip.audioState, IndexState::pending);
    EXPECT_EQ(clip.faceState, IndexState::pending);
    EXPECT_GE(std::stod(studio.text("SELECT added_at FROM clip")), before.secondsSince1970);
    EXPECT_EQ(studio.text("SELECT quote(bytes) FROM clip"), "NULL");

    setIndexState(store, clip.id, IndexState::indexed, std::nullopt);
    EXPECT_EQ(tarnix::addClip(store, project, clip.path, Bytes{2}, MediaKind::audio, 5), std::nullopt);
    EXPECT_EQ(bookmark(store, clip.id), Bytes{1});
    EXPECT_EQ(tarnix::clip(store, clip.id)->indexState, IndexState::indexed);
    EXPECT_TRUE(
        tarnix::addClip(store, studio.addProject("Other"), clip.path, std::nullopt, MediaKind::video, std::nullopt));
}

TEST_F(ClipRowsTest, BookmarksAreKeptPerPath) {
    const ClipID a = studio.addClip(project, "/m/a.mov");
    studio.addClip(studio.addProject("Other"), "/m/a.mov");
    EXPECT_EQ(bookmark(store, a), std::nullopt);
    EXPECT_FALSE(refreshBookmark(store, project, "/m/a.mov", std::nullopt));
    EXPECT_FALSE(refreshBookmark(store, project, "/m/b.mov", Bytes{1}));
    EXPECT_TRUE(refreshBookmark(store, project, "/m/a.mov", Bytes{}));
    EXPECT_EQ(bookmark(store, a), Bytes{});
    EXPECT_EQ(setBookmarks(store, {{"/m/a.mov", Bytes{1}}, {"/m/a.mov", Bytes{2}}}), 4);
    EXPECT_EQ(bookmark(store, a), Bytes{2});
    EXPECT_EQ(setBookmarks(store, {}), 0);
}

TEST_F(ClipRowsTest, PathsInsideAFolderMatchLiterally) {
    for (const char* path : {"/media/A_1%/x.mov", "/media/A_1%/sub/y.mov", "/media/AB1x/z.mov", "/media/A_1%",
                             "/media/A_1%b/w.mov", "/MEDIA/a_1%/v.mov"})
        studio.addClip(project, path);
    for (const char* folder : {"/media/A_1%", "/media/A_1%/"}) {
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
    EXPECT_EQ(clipsWithoutTimecode(store).size(), 1u);
    setTimecode(store, id, std::nullopt, "A001");
    EXPECT_TRUE(clipsWithoutTimecode(store).empty());
    EXPECT_EQ(clip(store, id)->timecode, std::nullopt);
    EXPECT_TRUE(clip(store, id)->timecodeRead);
    EXPECT_EQ(clip(store, id)->reel, "A001");

    const SourceTimecode sidecar(1800, 30000, 1001, true, SourceTimecode::Origin::sidecar);
    setTimecode(store, id, sidecar, std::nullopt);
    EXPECT_EQ(studio.text("SELECT tc_drop FROM clip"), "3");
    EXPECT_EQ(clip(store, id)->timecode, sidecar);
    setTimecode(store, id, SourceTimecode(0, 25, 1, false, SourceTimecode::Origin::container), std::nullopt);
    EXPECT_EQ(studio.text("SELECT tc_drop FROM clip"), "0");
}

TEST_F(ClipRowsTest, IndexStateMovesTheOtherColumnsByRule) {
    struct Case {
        IndexState state;
        const char* expected; // index_state|index_through|audio_state|face_state|failed_attempts
    };
    const Case cases[] = {
        {IndexState::indexing, "indexing|12.0|indexed|failed|3"},
        {IndexState::failed, "failed|0.0|indexed|failed|3"},
        {IndexState::pending, "pending|0.0|pending|pending|3"},
        {IndexState::indexed, "indexed|0.0|indexed|failed|0"},
    };
    const ClipID id = studio.addClip(project, "/m/a.mov");
    for (const Case& c : cases) {
        studio.sql->run(
            "UPDATE clip SET index_through = 12, audio_state = 'indexed', face_state = 'failed', failed_attempts = 3");
        setIndexState(store, id, c.state, "why");
        EXPECT_EQ(studio.text(
                      "SELECT index_state || '|' || index_through || '|' || audio_state || '|' || face_state || '|' || "
                      "failed_attempts FROM clip"),
                  c.expected);
        EXPECT_EQ(clip(store, id)->indexError, "why");
    }
    EXPECT_EQ(clipsWithState(store, IndexState::indexed).size(), 1u);
    setHasAudio(store, id, false);
    EXPECT_FALSE(clip(store, id)->hasAudio);
}

} // namespace
} // namespace tarnix
