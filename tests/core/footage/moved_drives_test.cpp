/*
 * Checks that stored clip paths follow a drive that shows up at another mount point. A drive is
 * recognised by its UUID: the tests store a volume row with an old mount, link clips to it, then
 * add the same UUID at a new place to the fixture's mount table. After followMovedDrives or
 * recordVolumes they look at the clip paths, the volume row and the cached state that depends on
 * paths. Paths that merely resemble the old mount must stay as they are.
 */
#include <gtest/gtest.h>

#include "core/footage/footage_state.h"
#include "core/footage/moved_drives.h"
#include "core/search/index_loader.h"
#include "core/search/search_caches.h"
#include "core/search/search_state.h"
#include "domain/base/text.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/volumes.h"
#include "support/footage_fixture.h"

namespace tarnix {
namespace {

using testing::FootageService;
using testing::volumeAt;

struct MovedDrivesTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    FootageService footage;
    // Created through footage, so it must stay declared below it.
    ProjectID project = createProject(footage.store(), "Trip", {}, false).id;

    ClipID clipAt(const std::string& path) {
        return addClip(footage.store(), project, path, std::nullopt, MediaKind::video, 10)->id;
    }
    std::string pathOf(ClipID id) { return clip(footage.store(), id)->path; }
};

TEST_F(MovedDrivesTest, PathsFollowADriveMountedAtANewPlace) {
    const VolumeID card =
        noteVolume(footage.store(), {"CARD-UUID", "CARD", "/media/u/CARD", std::nullopt, true}, Date{1}).id;
    const ClipID inside = clipAt("/media/u/CARD/A001.mov");
    // Begins with the same characters as the old mount but lies in another folder. It is linked to
    // the card too, so only a comparison that ends at a folder boundary leaves it alone.
    const ClipID beside = clipAt("/media/u/CARDS/B.mov");
    setClipVolumes(footage.store(), {{inside, card}, {beside, card}});
    // Filled in, like the search cache below, so that the test can see both dropped: what was
    // known about a file at its old path says nothing about the new one.
    footage.studio().footage.reachable[inside] = false;
    footage.studio().search.searchCaches->duplicatePreference.emplace();
    const std::int64_t epoch = indexLoader(footage.studio()).epoch;

    footage.volumes->table.push_back(volumeAt("/media/u/CARD1", "CARD-UUID"));
    followMovedDrives(footage.studio());

    EXPECT_EQ(pathOf(inside), "/media/u/CARD1/A001.mov");
    EXPECT_EQ(pathOf(beside), "/media/u/CARDS/B.mov");
    EXPECT_EQ(volume(footage.store(), card)->mount, "/media/u/CARD1");
    EXPECT_TRUE(testing::logged("drives moved: 1 paths follow their drive"));
    EXPECT_TRUE(footage.studio().footage.reachable.empty());
    EXPECT_FALSE(footage.studio().search.searchCaches->duplicatePreference);
    // Exactly one step, so the index is invalidated once for the whole pass.
    EXPECT_EQ(indexLoader(footage.studio()).epoch, epoch + 1);
}

TEST_F(MovedDrivesTest, MountPathsMatchOnlyThemselves) {
    const VolumeID card =
        noteVolume(footage.store(), {"U", "Card_01", "/media/u/Card_01", std::nullopt, true}, Date{1}).id;
    // Only the first path lies on the card. The others would slip through a loose match: in SQL's
    // LIKE an underscore stands for any character, so Card_01 would match CardX01, SQLite's LIKE
    // ignores the case of ASCII letters, and a bare prefix test would accept Card_010.
    const std::vector<ClipID> clips{clipAt("/media/u/Card_01/A.mov"), clipAt("/media/u/CardX01/A.mov"),
                                    clipAt("/media/u/card_01/A.mov"), clipAt("/media/u/Card_010/A.mov")};
    std::vector<ClipVolume> pairs;
    for (ClipID id : clips) pairs.push_back({id, card});
    setClipVolumes(footage.store(), pairs);

    footage.volumes->table.push_back(volumeAt("/media/u/Card 2", "U"));
    followMovedDrives(footage.studio());

    EXPECT_EQ(pathOf(clips[0]), "/media/u/Card 2/A.mov");
    EXPECT_EQ(pathOf(clips[1]), "/media/u/CardX01/A.mov");
    EXPECT_EQ(pathOf(clips[2]), "/media/u/card_01/A.mov");
    EXPECT_EQ(pathOf(clips[3]), "/media/u/Card_010/A.mov");
}

TEST_F(MovedDrivesTest, NothingMovedNothingLoggedOrDropped) {
    const VolumeID card = noteVolume(footage.store(), {"U", "Card", "/media/u/Card/", std::nullopt, true}, Date{1}).id;
    const ClipID inside = clipAt("/media/u/Card/A.mov");
    setClipVolumes(footage.store(), {{inside, card}});
    footage.studio().footage.reachable[inside] = true;

    // Only a trailing slash apart: the row follows, no path changes.
    footage.volumes->table.push_back(volumeAt("/media/u/Card", "U"));
    // A mark in the log: a pass that moves no path must not write the line about moved drives, and
    // must keep the reachable entries.
    const std::size_t logged = testing::loggedIn("commands").size();
    followMovedDrives(footage.studio());

    EXPECT_EQ(pathOf(inside), "/media/u/Card/A.mov");
    EXPECT_EQ(volume(footage.store(), card)->mount, "/media/u/Card");
    EXPECT_FALSE(testing::commandLoggedSince(logged, "drives moved"));
    EXPECT_EQ(footage.studio().footage.reachable.size(), 1u);
}

TEST_F(MovedDrivesTest, ClipsGetTheVolumeTheirFilesLieOnOneRowPerMount) {
    testing::TempDir dir;
    footage.volumes->table.push_back(volumeAt(dir.path().string(), "TEMP"));
    std::vector<ClipID> present;
    // The ten files exist on disk, while gone.mov is only a row. A clip whose file isn't there
    // gets no volume, and the ten share one drive row instead of getting one each.
    for (int i = 0; i < 10; ++i) present.push_back(clipAt(testing::writeFile(dir / format("clip%d.mov", i)).string()));
    const ClipID gone = clipAt((dir / "gone.mov").string());

    followMovedDrives(footage.studio());

    const std::vector<DriveClips> listed = drives(footage.store());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].drive.uuid, "TEMP");
    EXPECT_EQ(listed[0].clips, present);
    EXPECT_FALSE(clip(footage.store(), gone)->volumeID);
}

TEST_F(MovedDrivesTest, RecordingAVolumeMetAtANewMountMovesItsPaths) {
    const VolumeID card = noteVolume(footage.store(), {"U", "Card", "/media/u/Card", std::nullopt, true}, Date{1}).id;
    const ClipID old = clipAt("/media/u/Card/A.mov");
    setClipVolumes(footage.store(), {{old, card}});
    footage.studio().footage.reachable[old] = true;
    const ClipID fresh = clipAt("/media/u/Card 1/B.mov");

    footage.volumes->table.push_back(volumeAt("/media/u/Card 1", "U"));
    // Only the new clip is passed in. Meeting U at another mount than the stored one also moves
    // the path of the old clip, which was not mentioned, and drops what was known about reachable
    // files.
    recordVolumes(footage.studio(), {{fresh, "/media/u/Card 1/B.mov"}});

    EXPECT_EQ(pathOf(old), "/media/u/Card 1/A.mov");
    EXPECT_EQ(clip(footage.store(), fresh)->volumeID, card);
    EXPECT_TRUE(footage.studio().footage.reachable.empty());
}

} // namespace
} // namespace tarnix
