#include <gtest/gtest.h>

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
    const Clip clip = store.addClip(project, "/Volumes/A/day 1/C0001.MP4", Bytes{1}, MediaKind::video, std::nullopt).value();
    EXPECT_EQ(clip.filename, "C0001.MP4");
    EXPECT_EQ(clip.indexState, IndexState::pending);
    EXPECT_EQ(clip.audioState, IndexState::pending);
    EXPECT_EQ(clip.faceState, IndexState::pending);
    EXPECT_GE(std::stod(studio.text("SELECT added_at FROM clip")), before.secondsSince1970);
    EXPECT_EQ(studio.text("SELECT quote(bytes) FROM clip"), "NULL");

    store.setIndexState(clip.id, IndexState::indexed, std::nullopt);
    EXPECT_EQ(store.addClip(project, clip.path, Bytes{2}, MediaKind::audio, 5), std::nullopt);
    EXPECT_EQ(store.bookmark(clip.id), Bytes{1});
    EXPECT_EQ(store.clip(clip.id)->indexState, IndexState::indexed);
    EXPECT_TRUE(store.addClip(studio.addProject("Other"), clip.path, std::nullopt, MediaKind::video, std::nullopt));
}

TEST_F(ClipRowsTest, BookmarksAreKeptPerPath) {
    const ClipID a = studio.addClip(project, "/m/a.mov");
    studio.addClip(studio.addProject("Other"), "/m/a.mov");
    EXPECT_EQ(store.bookmark(a), std::nullopt);
    EXPECT_FALSE(store.refreshBookmark(project, "/m/a.mov", std::nullopt));
    EXPECT_FALSE(store.refreshBookmark(project, "/m/b.mov", Bytes{1}));
    EXPECT_TRUE(store.refreshBookmark(project, "/m/a.mov", Bytes{}));
    EXPECT_EQ(store.bookmark(a), Bytes{});
    EXPECT_EQ(store.setBookmarks({{"/m/a.mov", Bytes{1}}, {"/m/a.mov", Bytes{2}}}), 4);
    EXPECT_EQ(store.bookmark(a), Bytes{2});
    EXPECT_EQ(store.setBookmarks({}), 0);
}

TEST_F(ClipRowsTest, PathsInsideAFolderMatchLiterally) {
    for (const char* path : {"/media/A_1%/x.mov", "/media/A_1%/sub/y.mov", "/media/AB1x/z.mov", "/media/A_1%", "/media/A_1%b/w.mov",
                             "/MEDIA/a_1%/v.mov"})
        studio.addClip(project, path);
    for (const char* folder : {"/media/A_1%", "/media/A_1%/"}) {
        std::vector<std::string> found = store.paths(folder);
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
        store.updateClipProbe(id, 10, 25, 1920, 1080, MediaKind::video, true, "FX6", Date{id == late ? 200.0 : 100.0});
    std::vector<ClipID> order;
    for (const Clip& clip : store.clipsIn(project)) order.push_back(clip.id);
    EXPECT_EQ(order, (std::vector<ClipID>{undated, upper, lower, late}));
    EXPECT_EQ(store.clip(lower)->cameraModel, "FX6");
}

TEST_F(ClipRowsTest, TimecodeColumnsRecordWhetherTimecodeWasRead) {
    const ClipID id = studio.addClip(project, "/m/a.mov");
    store.setIndexState(id, IndexState::indexed, std::nullopt);
    EXPECT_EQ(store.clipsWithoutTimecode().size(), 1u);
    store.setTimecode(id, std::nullopt, "A001");
    EXPECT_TRUE(store.clipsWithoutTimecode().empty());
    EXPECT_EQ(store.clip(id)->timecode, std::nullopt);
    EXPECT_TRUE(store.clip(id)->timecodeRead);
    EXPECT_EQ(store.clip(id)->reel, "A001");

    const SourceTimecode sidecar(1800, 30000, 1001, true, SourceTimecode::Origin::sidecar);
    store.setTimecode(id, sidecar, std::nullopt);
    EXPECT_EQ(studio.text("SELECT tc_drop FROM clip"), "3");
    EXPECT_EQ(store.clip(id)->timecode, sidecar);
    store.setTimecode(id, SourceTimecode(0, 25, 1, false, SourceTimecode::Origin::container), std::nullopt);
    EXPECT_EQ(studio.text("SELECT tc_drop FROM clip"), "0");
}

TEST_F(ClipRowsTest, IndexStateMovesTheOtherColumnsByRule) {
    struct Case {
        IndexState state;
        const char* expected;  // index_state|index_through|audio_state|face_state|failed_attempts
    };
    const Case cases[] = {
        {IndexState::indexing, "indexing|12.0|indexed|failed|3"},
        {IndexState::failed, "failed|0.0|indexed|failed|3"},
        {IndexState::pending, "pending|0.0|pending|pending|3"},
        {IndexState::indexed, "indexed|0.0|indexed|failed|0"},
    };
    const ClipID id = studio.addClip(project, "/m/a.mov");
    for (const Case& c : cases) {
        studio.sql->run("UPDATE clip SET index_through = 12, audio_state = 'indexed', face_state = 'failed', failed_attempts = 3");
        store.setIndexState(id, c.state, "why");
        EXPECT_EQ(studio.text("SELECT index_state || '|' || index_through || '|' || audio_state || '|' || face_state || '|' || "
                              "failed_attempts FROM clip"),
                  c.expected);
        EXPECT_EQ(store.clip(id)->indexError, "why");
    }
    EXPECT_EQ(store.clipsWithState(IndexState::indexed).size(), 1u);
    store.setHasAudio(id, false);
    EXPECT_FALSE(store.clip(id)->hasAudio);
}

} // namespace
} // namespace tarnix
