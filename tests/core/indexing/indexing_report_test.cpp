#include <gtest/gtest.h>

#include <algorithm>

#include "core/indexing/indexer.h"
#include "core/indexing/indexing_report.h"
#include "core/indexing/reindexing.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/focus.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/studio_store.h"
#include "store/volumes.h"
#include "support/footage_fixture.h"

namespace tarnix {
namespace {

using testing::FootageService;

struct IndexingReportTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    FootageService footage;
    Studio& studio = footage.studio();
    StudioStore& store = footage.store();
    const Project shoot = createProject(store, "Shoot", {}, true);
    const Project other = createProject(store, "Other", {}, true);

    // A clip whose file exists, so that it is not offline.
    ClipID addReadable(ProjectID project, const std::string& name) {
        const auto file = testing::writeFile(footage.service.dir / "card" / name);
        return addClip(store, project, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
    }

    void holdElsewhere(ClipID id, double secondsAgo) {
        setIndexState(store, id, IndexState::indexing, std::nullopt);
        ASSERT_TRUE(
            claimClip(store, id, IndexerID{"another-process", 4242}, Date{Date::now().secondsSince1970 - secondsAgo}));
    }

    static const IndexingClip& rowOf(const IndexingReport& report, ClipID id) {
        return *std::find_if(report.clips.begin(), report.clips.end(),
                             [&](const IndexingClip& row) { return row.clip == id; });
    }
};

TEST_F(IndexingReportTest, ClaimsOfOtherProcessesCountWhileTheirHeartbeatIsUnderAMinute) {
    const ClipID live = addReadable(shoot.id, "live.mov");
    const ClipID stale = addReadable(shoot.id, "stale.mov");
    holdElsewhere(live, 59);
    holdElsewhere(stale, 61);

    const IndexingReport report = indexing(studio, std::nullopt);
    EXPECT_EQ(rowOf(report, live).group, IndexingGroup::now);
    EXPECT_EQ(rowOf(report, live).claim, IndexingClaim::otherProcess);
    EXPECT_EQ(rowOf(report, stale).group, IndexingGroup::next);
    EXPECT_EQ(rowOf(report, stale).claim, IndexingClaim::unclaimed);
}

TEST_F(IndexingReportTest, AProjectKeepsTheStudiosPositionsAndCountsOnlyItsRows) {
    const ClipID first = addReadable(shoot.id, "a.mov");
    const ClipID theirs = addReadable(other.id, "b.mov");
    setCurrentProject(store, shoot.id);

    const IndexingReport whole = indexing(studio, std::nullopt);
    EXPECT_EQ(rowOf(whole, first).position, 1);
    EXPECT_EQ(rowOf(whole, theirs).position, 2);

    const IndexingReport report = indexing(studio, other.id);
    ASSERT_EQ(report.clips.size(), 1u);
    EXPECT_EQ(report.clips[0].clip, theirs);
    EXPECT_EQ(report.clips[0].position, 2) << "numbered in the whole studio's queue";
    EXPECT_EQ(report.counts.clips, 1);
    EXPECT_EQ(report.counts.queued, 1);

    const Project empty = createProject(store, "Empty", {}, true);
    const IndexingReport none = indexing(studio, empty.id);
    EXPECT_TRUE(none.clips.empty());
    EXPECT_EQ(none.counts, IndexingCounts{});
}

TEST_F(IndexingReportTest, OfflineFailedAndPausedComeFromTheStore) {
    const ClipID missing =
        addClip(store, shoot.id, "/nowhere/gone.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    const ClipID broken = addReadable(shoot.id, "broken.mov");
    setIndexState(store, broken, IndexState::failed, "Unsupported codec");
    setFacesEnabled(store, false);
    setIndexingPaused(store, true);

    const IndexingReport report = indexing(studio, std::nullopt);
    EXPECT_EQ(rowOf(report, missing).group, IndexingGroup::offline);
    EXPECT_EQ(rowOf(report, broken).group, IndexingGroup::failed);
    EXPECT_EQ(rowOf(report, broken).reason, "Tarnix can't read broken.mov. The format isn't supported.");
    EXPECT_EQ(rowOf(report, broken).faces, std::nullopt);
    EXPECT_EQ(rowOf(report, broken).preview, std::nullopt) << "no frame encoder, no preview looked up";
    EXPECT_TRUE(report.paused);
    EXPECT_TRUE(report.progress.paused) << "the stored flag, before the indexer has read it";
    EXPECT_FALSE(report.facesEnabled);
}

TEST_F(IndexingReportTest, WithoutASpeakerModelAClipIsIndexedOnceItsOtherStagesAre) {
    ASSERT_EQ(studio.indexer.speakers, nullptr);
    setFacesEnabled(store, true);
    const ClipID id = addReadable(shoot.id, "talk.mov");
    setIndexState(store, id, IndexState::indexed, std::nullopt);
    setAudioState(store, id, IndexState::indexed, std::nullopt);
    setFaceState(store, id, IndexState::indexed, std::nullopt);

    // Its speaker state stays pending, for a speaker model installed later.
    const IndexingReport report = indexing(studio, std::nullopt);
    EXPECT_EQ(rowOf(report, id).speech, StageStatus::done);
    EXPECT_EQ(rowOf(report, id).faces, StageStatus::done);
    EXPECT_EQ(rowOf(report, id).speakers, std::nullopt);
    EXPECT_EQ(rowOf(report, id).group, IndexingGroup::indexed);
    EXPECT_EQ(report.counts.indexed, 1);
    EXPECT_EQ(report.counts.queued, 0);
}

TEST_F(IndexingReportTest, ClipsOnKnownDrivesAreOfflineExactlyWhenTheirDriveIsAway) {
    const auto folder = footage.service.dir / "folder-drive";
    std::filesystem::create_directories(folder);
    const auto onDrive = [&](const std::string& uuid, const std::string& mount, const std::string& name) {
        const VolumeID volume = noteVolume(store, VolumeIdentity{uuid, name, mount, std::nullopt, false}, Date{1}).id;
        // The files are never made: clips on a known drive are judged by
        // the drive alone.
        const ClipID id =
            addClip(store, shoot.id, mount + "/" + name + ".mov", std::nullopt, MediaKind::video, std::nullopt)->id;
        setClipVolumes(store, {{id, volume}});
        return id;
    };
    footage.volumes->table.push_back(testing::volumeAt("/media/me/CARD", "card-uuid"));
    const ClipID mounted = onDrive("card-uuid", "/media/me/CARD", "mounted");
    const ClipID away = onDrive("gone-uuid", "/media/me/GONE", "away");
    const ClipID byPath = onDrive("mount:" + folder.string(), folder.string(), "bypath");
    const ClipID pathGone = onDrive("mount:/nowhere/at/all", "/nowhere/at/all", "pathgone");

    const IndexingReport report = indexing(studio, std::nullopt);
    EXPECT_EQ(rowOf(report, mounted).group, IndexingGroup::next) << "its file is missing but its drive is here";
    EXPECT_EQ(rowOf(report, mounted).drive->connected, true);
    EXPECT_EQ(rowOf(report, away).group, IndexingGroup::offline);
    EXPECT_EQ(rowOf(report, byPath).group, IndexingGroup::next);
    EXPECT_EQ(rowOf(report, pathGone).group, IndexingGroup::offline);
    EXPECT_EQ(rowOf(report, pathGone).drive->name, "pathgone");
}

TEST_F(IndexingReportTest, PausingStoresTheFlagAndTellsThisIndexer) {
    setIndexingPaused(studio, true);
    EXPECT_TRUE(indexingPaused(studio));
    EXPECT_TRUE(studio.indexer.withState([](Indexer::State& state) { return state.paused; }));
    EXPECT_TRUE(testing::loggedStartingWith("set_indexing_paused "));
    setIndexingPaused(studio, false);
    EXPECT_FALSE(indexingPaused(studio));
    EXPECT_FALSE(studio.indexer.withState([](Indexer::State& state) { return state.paused; }));
}

TEST_F(IndexingReportTest, ReindexLeavesClipsOfLiveIndexersAloneAndSaysSo) {
    const std::size_t before = testing::loggedIn("commands").size();
    EXPECT_EQ(reindex(studio, other.id), (Reindexed{0, 0}));
    EXPECT_FALSE(testing::commandLoggedSince(before, "reindex: "));

    const ClipID live = addReadable(shoot.id, "live.mov");
    const ClipID stale = addReadable(shoot.id, "stale.mov");
    const ClipID free = addReadable(shoot.id, "free.mov");
    holdElsewhere(live, 59);
    holdElsewhere(stale, 61);
    setIndexState(store, free, IndexState::indexed, std::nullopt);

    EXPECT_EQ(reindex(studio, shoot.id), (Reindexed{2, 1}));
    EXPECT_TRUE(testing::logged("reindex: 2 queued, 1 busy"));
    EXPECT_EQ(clip(store, live)->indexState, IndexState::indexing);
    EXPECT_EQ(clip(store, stale)->indexState, IndexState::pending);
    EXPECT_EQ(clip(store, free)->indexState, IndexState::pending);
    const auto queued = studio.indexer.withState([](Indexer::State& state) { return state.queue; });
    EXPECT_EQ(std::count(queued.begin(), queued.end(), stale), 1);
    EXPECT_EQ(std::count(queued.begin(), queued.end(), free), 1);
    EXPECT_EQ(std::count(queued.begin(), queued.end(), live), 0);
}

} // namespace
} // namespace tarnix
