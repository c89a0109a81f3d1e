/*
 * Tests how a studio remembers drives and keeps clip paths right when a drive turns up at another
 * mount point. Drives are noted by identity, clips are tied to them, and moveMount then rewrites
 * the paths under the old mount. Other tests cover the per-drive listing and repointing a single
 * clip, whose returned old location is what an undo needs. A move that would land on a path the
 * project already holds is skipped, so tests that reuse paths have to clear their clips.
 */
#include <gtest/gtest.h>

#include "store/clips.h"
#include "store/upkeep.h"
#include "store/volumes.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct VolumesTest : ::testing::Test {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    ProjectID project = studio.addProject();

    // The capacity is left unknown and the time is fixed, since the tests using this depend only
    // on identity, name and mount.
    VolumeID noteDrive(const std::string& uuid, const std::string& name, const std::string& mount) {
        return noteVolume(store, VolumeIdentity{uuid, name, mount, std::nullopt, false}, Date{100}).id;
    }

    ClipID clipOn(VolumeID volume, const std::string& path) {
        const ClipID clip = studio.addClip(project, path);
        setClipVolumes(store, {{clip, volume}});
        return clip;
    }

    // The parameter hides the function of the same name, hence the qualified call.
    std::string pathOf(ClipID clip) { return tarnix::clip(store, clip)->path; }
};

TEST_F(VolumesTest, NotingADriveTellsWhereItWasMountedBefore) {
    const VolumeIdentity card{"uuid-1", "CARD", "/media/u/CARD", 64, false};
    const NotedVolume first = noteVolume(store, card, Date{100});
    EXPECT_EQ(first.previousMount, std::nullopt);
    // Seen again at the same place, the drive reports no previous mount. One is given only when
    // the mount has changed.
    EXPECT_EQ(noteVolume(store, card, Date{200}), first);

    VolumeIdentity moved = card;
    moved.mount = "/media/u/CARD1";
    // An unknown capacity must not erase the 64 already stored. A known one, like the 128 below,
    // does replace it.
    moved.capacity = std::nullopt;
    EXPECT_EQ(noteVolume(store, moved, Date{300}), (NotedVolume{first.id, "/media/u/CARD"}));
    Drive drive = volume(store, first.id).value();
    EXPECT_EQ(drive.mount, "/media/u/CARD1");
    EXPECT_EQ(drive.capacity, 64);
    EXPECT_EQ(drive.lastSeen, Date{300});

    moved.capacity = 128;
    noteVolume(store, moved, Date{400});
    EXPECT_EQ(volume(store, first.id)->capacity, 128);
    EXPECT_NE(noteVolume(store, VolumeIdentity{"uuid-2", "Other", "/mnt/o", std::nullopt, true}, Date{0}).id, first.id);
    EXPECT_EQ(volume(store, VolumeID(99)), std::nullopt);
}

TEST_F(VolumesTest, RebasingTouchesOnlyExactPrefixesOnItsDrive) {
    const VolumeID old = noteDrive("u1", "Old", "/Volumes/Old");
    const VolumeID other = noteDrive("u2", "Other", "/Volumes/Old");
    const ClipID moved = clipOn(old, "/Volumes/Old/a/b.mov");
    const ClipID longerName = clipOn(old, "/Volumes/OldX/c.mov");
    const ClipID otherDrive = clipOn(other, "/Volumes/Old/d.mov");
    // The slash at the end of the old mount makes no difference. OldX shares the letters but not
    // the folder name, and the third clip has the right path on the wrong drive, so one clip
    // moves.
    EXPECT_EQ(moveMount(store, old, "/Volumes/Old/", "/Volumes/New"), 1);
    EXPECT_EQ(pathOf(moved), "/Volumes/New/a/b.mov");
    EXPECT_EQ(pathOf(longerName), "/Volumes/OldX/c.mov");
    EXPECT_EQ(pathOf(otherDrive), "/Volumes/Old/d.mov");
    EXPECT_EQ(clip(store, moved)->filename, "b.mov");
}

TEST_F(VolumesTest, RebasingComparesCaseAndWildcardsExactly) {
    struct Case {
        const char* from;
        const char* path;
        const char* expected;
    };
    // SQL LIKE would go wrong on the first and third cases: it ignores ASCII case, and its _ and %
    // would let A_1% match AB1x. In the last case the prefix is 12 characters but 13 bytes in
    // UTF-8, so mixing the two lengths would cut in the wrong place.
    const Case cases[] = {
        {"/media/u/Card", "/media/u/card/a.mov", "/media/u/card/a.mov"},
        {"/media/u/Card", "/media/u/Card/a.mov", "/media/New/a.mov"},
        {"/media/u/A_1%", "/media/u/AB1x/a.mov", "/media/u/AB1x/a.mov"},
        {"/media/u/A_1%", "/media/u/A_1%/a.mov", "/media/New/a.mov"},
        // "é" written as "e" and a combining acute: the cut still falls right after the prefix.
        {"/media/Cafe\u0301", "/media/Cafe\u0301/x/a.mov", "/media/New/x/a.mov"},
    };
    for (const Case& c : cases) {
        // The prefix doubles as the drive's identity, so cases with the same prefix reuse one
        // drive.
        const VolumeID volume = noteDrive(c.from, "Card", c.from);
        const ClipID clip = clipOn(volume, c.path);
        moveMount(store, volume, c.from, "/media/New");
        EXPECT_EQ(pathOf(clip), c.expected) << c.from << " " << c.path;
        // Two of the cases end at /media/New/a.mov in the same project. Without this the later one
        // would find the path occupied and stay where it was.
        studio.sql->run("DELETE FROM clip");
    }
}

TEST_F(VolumesTest, RebasingNothingOrIntoAnOccupiedPathChangesNothing) {
    const VolumeID volume = noteDrive("u1", "Old", "/a");
    const ClipID clip = clipOn(volume, "/a/x.mov");
    // Nothing moves when both mounts are equal apart from the final slash, or when the old mount
    // is empty or just the root.
    for (auto [from, to] : {std::pair{"/a/", "/a"}, std::pair{"", "/b"}, std::pair{"/", "/b"}})
        EXPECT_EQ(moveMount(store, volume, from, to), 0) << from;
    const ClipID taken = studio.addClip(project, "/b/x.mov");
    const ClipID free = clipOn(volume, "/a/y.mov");
    // x.mov is blocked by the clip already at /b/x.mov, but that does not stop y.mov, so the count
    // is 1.
    EXPECT_EQ(moveMount(store, volume, "/a", "/b"), 1);
    EXPECT_EQ(pathOf(clip), "/a/x.mov");
    EXPECT_EQ(pathOf(free), "/b/y.mov");
    EXPECT_EQ(pathOf(taken), "/b/x.mov");
}

TEST_F(VolumesTest, DrivesListThoseWithClipsAndTheirTotals) {
    const VolumeID beta = noteDrive("u1", "beta", "/media/beta");
    const VolumeID alpha = noteDrive("u2", "Alpha", "/media/alpha");
    const VolumeID empty = noteDrive("u3", "Empty", "/media/empty");
    const ProjectID second = studio.addProject("Second");
    const ClipID a = clipOn(beta, "/media/beta/a.mov");
    const ClipID b = studio.addClip(second, "/media/beta/b.mov");
    const ClipID c = clipOn(beta, "/media/beta/c.mov");
    const ClipID d = clipOn(alpha, "/media/alpha/d.mov");
    // This clip is assigned last, yet it is listed between a and c below.
    setClipVolumes(store, {{b, beta}});
    setBytes(store, a, 100);
    setBytes(store, b, 20);

    const auto drives = tarnix::drives(store);
    // The drive without clips is left out, and Alpha comes before beta although beta was noted
    // first.
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].drive.id, alpha);
    EXPECT_EQ(drives[0].clips, std::vector<ClipID>{d});
    EXPECT_EQ(drives[1].drive.id, beta);
    EXPECT_EQ(drives[1].clips, (std::vector<ClipID>{a, b, c}));
    EXPECT_EQ(drives[1].drive.projects, (std::vector<ProjectID>{project, second}));
    EXPECT_EQ(drives[1].drive.clips, 3);
    // 100 + 20: the third clip's size is unknown and adds nothing.
    EXPECT_EQ(drives[1].drive.bytes, 120);
    EXPECT_FALSE(drives[1].drive.connected);
    EXPECT_TRUE(volume(store, empty).has_value());

    const auto onVolumes = clipsOnVolumes(store, {empty, beta});
    // A drive without clips gets no entry at all, so look a drive up before relying on its key.
    EXPECT_EQ(onVolumes.size(), 1u);
    EXPECT_EQ(onVolumes.at(beta).size(), 3u);
    EXPECT_TRUE(clipsOnVolumes(store, {}).empty());
    EXPECT_TRUE(clipsWithoutVolume(store).empty());
}

TEST_F(VolumesTest, RelinkingFindsCandidatesAndRepointsWithUndo) {
    const VolumeID volume = noteDrive("u1", "Card", "/media/card");
    const ClipID clip = studio.addClip(project, "/media/old/A001.MOV");
    studio.addClip(project, "/media/old/a001.mov");
    setBytes(store, clip, 500);
    EXPECT_EQ(clipsWithoutVolume(store).size(), 2u);
    // Size and name must both match, and the name is compared with its case. The lowercase clip
    // has no size, so the second query finds nothing.
    EXPECT_EQ(clipsMatching(store, 500, "A001.MOV").size(), 1u);
    EXPECT_TRUE(clipsMatching(store, 500, "a001.mov").empty());

    // An empty bookmark is still a bookmark, distinct from having none.
    refreshBookmark(store, project, "/media/old/A001.MOV", Bytes{});
    const auto old = repoint(store, clip, "/media/card/new/A002.MOV", std::nullopt, volume);
    EXPECT_EQ(old, (ClipLocation{"/media/old/A001.MOV", Bytes{}, std::nullopt}));
    // Repointing without a new bookmark keeps the one already stored.
    EXPECT_EQ(bookmark(store, clip), Bytes{});
    EXPECT_EQ(tarnix::clip(store, clip)->filename, "A002.MOV");
    EXPECT_EQ(tarnix::clip(store, clip)->volumeID, volume);

    // Unlike repoint, restoring without a bookmark clears it, so an undo has to pass back the old
    // one if it is to be kept.
    restorePointer(store, clip, old->path, std::nullopt, old->volume);
    EXPECT_EQ(bookmark(store, clip), std::nullopt);
    EXPECT_EQ(pathOf(clip), "/media/old/A001.MOV");
    EXPECT_EQ(tarnix::clip(store, clip)->volumeID, std::nullopt);

    // Onto a path its project already holds: nothing changes, the old location still comes back.
    EXPECT_EQ(repoint(store, clip, "/media/old/a001.mov", Bytes{1}, volume)->path, "/media/old/A001.MOV");
    EXPECT_EQ(pathOf(clip), "/media/old/A001.MOV");
    // An unknown clip has no old location to return.
    EXPECT_EQ(repoint(store, ClipID(99), "/x", std::nullopt, std::nullopt), std::nullopt);
}

} // namespace
} // namespace tarnix
