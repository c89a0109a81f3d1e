/*
 * Checks how a path on disk is tied to a volume, from the kernel's mount lines up to the map of
 * visible volumes. parseMountTable turns lines into entries, mountedVolume turns an entry into an
 * identity or leaves it out, and volumeIdentity picks the volume that holds a path. When no
 * mounted volume holds it, fallbackVolumeIdentity works from the path alone. Most cases sit on a
 * boundary, such as a similar folder name, another letter case or a missing UUID.
 */
#include <gtest/gtest.h>

#include "core/studio/mount_table.h"
#include "core/studio/volume_identity.h"
#include "support/footage_fixture.h"

namespace tarnix {
namespace {

using testing::FixedVolumes;
using testing::volumeAt;

TEST(MountTable, ReadsTheKernelsLines) {
    const std::vector<MountEntry> entries =
        parseMountTable("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                        "40 22 8:17 / /media/u/My\\040Card rw,nosuid shared:9 master:2 - exfat /dev/sdb1 rw\n"
                        "not a line\n"
                        "41 22 0:50 / /mnt/share rw - nfs4 server:/export rw\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (MountEntry{"8:1", "/", "ext4", "/dev/sda1"}));
    EXPECT_EQ(entries[1].mountPoint, "/media/u/My Card");
    EXPECT_EQ(entries[1].source, "/dev/sdb1");
    EXPECT_EQ(entries[2].type, "nfs4");
}

TEST(MountedVolume, IdentityOfAMountLine) {
    const MountEntry card{"8:17", "/media/u/CARD", "exfat", "/dev/sdb1"};
    const std::optional<MountedVolume> known = mountedVolume(card, "1234-ABCD", 64);
    ASSERT_TRUE(known);
    // The name is the last folder of the mount point, except for the root, which has none and is
    // called Startup Disk.
    EXPECT_EQ(known->identity, (VolumeIdentity{"1234-ABCD", "CARD", "/media/u/CARD", 64, true}));
    EXPECT_FALSE(known->hidden);
    // Without a UUID a volume is known by where it is mounted.
    EXPECT_EQ(mountedVolume(card, std::nullopt, std::nullopt)->identity.uuid, "mount:/media/u/CARD");
    // An empty UUID must count as none; otherwise every drive without one would share the same
    // identity.
    EXPECT_EQ(mountedVolume(card, "", std::nullopt)->identity.uuid, "mount:/media/u/CARD");
    EXPECT_EQ(mountedVolume({"8:1", "/", "ext4", "/dev/sda1"}, "r", std::nullopt)->identity.name, "Startup Disk");

    struct Case {
        MountEntry entry;
        bool listed;
        bool local;
        bool hidden;
    };
    // The first two entries are not listed at all, so their local and hidden values are never
    // compared. Network types are listed but not local, and /boot/efi is listed but hidden.
    const Case cases[] = {
        {{"0:5", "/proc", "proc", "proc"}, false, true, true},
        {{"0:6", "/tmp", "tmpfs", "tmpfs"}, false, true, true},
        {{"0:7", "/mnt/share", "nfs4", "server:/x"}, true, false, false},
        {{"0:8", "/home/u/remote", "fuse.sshfs", "u@host:"}, true, false, false},
        {{"8:33", "/media/u/NTFS", "fuseblk", "/dev/sdc1"}, true, true, false},
        {{"8:2", "/boot/efi", "vfat", "/dev/sda2"}, true, true, true},
        {{"8:3", "/run/media/u/Card", "exfat", "/dev/sdd1"}, true, true, false},
    };
    for (const Case& c : cases) {
        const std::optional<MountedVolume> volume = mountedVolume(c.entry, std::nullopt, std::nullopt);
        ASSERT_EQ(volume.has_value(), c.listed) << c.entry.mountPoint;
        // Nothing further to compare for an entry that is rightly left out, and reading the empty
        // optional would be undefined.
        if (!volume) continue;
        EXPECT_EQ(volume->identity.isLocal, c.local) << c.entry.mountPoint;
        EXPECT_EQ(volume->hidden, c.hidden) << c.entry.mountPoint;
    }
}

TEST(VolumeIdentity, TheLongestMountHoldingThePathCaseAndFoldersExact) {
    // The root holds every absolute path, so it wins only when nothing longer fits. Cards and the
    // lower-case card fall back to it, because a mount has to match whole folder names exactly.
    const std::vector<MountedVolume> volumes{volumeAt("/", "root"), volumeAt("/media/u/Card", "card"),
                                             volumeAt("/media/u/Card_01", "other")};
    struct Case {
        const char* path;
        const char* uuid;
    };
    const Case cases[] = {
        {"/media/u/Card/DCIM/A001.MOV", "card"}, {"/media/u/Card", "card"},           {"/media/u/Cards/B.mov", "root"},
        {"/media/u/card/A001.MOV", "root"},      {"/media/u/Card_01/x.mov", "other"}, {"/home/u/x.mov", "root"},
    };
    for (const Case& c : cases) EXPECT_EQ(volumeIdentity(volumes, c.path).uuid, c.uuid) << c.path;
    // A location no mounted volume holds is known by its path alone.
    EXPECT_EQ(volumeIdentity({}, "/media/u/Gone/x.mov"), fallbackVolumeIdentity("/media/u/Gone/x.mov"));
}

TEST(VolumeIdentity, FromThePathAlone) {
    struct Case {
        const char* path;
        const char* mount;
        const char* name;
    };
    // The depth depends on the parent: /Volumes and /mnt are followed by the drive itself, /media
    // and /run/media by a user and then the drive. So /media/editor names no drive yet and counts
    // as the root, as does /volumes in the wrong case.
    const Case cases[] = {
        {"/Volumes/Card/DCIM/C0001.MP4", "/Volumes/Card", "Card"},
        {"/media/editor/Card/clip.mov", "/media/editor/Card", "Card"},
        {"/media/editor", "/", "Startup Disk"},
        {"/run/media/editor/Card/clip.mov", "/run/media/editor/Card", "Card"},
        {"/mnt/x", "/mnt/x", "x"},
        {"/Volumes", "/", "Startup Disk"},
        {"/volumes/Card", "/", "Startup Disk"},
        {"/home/editor/Videos/a.mov", "/", "Startup Disk"},
    };
    for (const Case& c : cases) {
        const VolumeIdentity identity = fallbackVolumeIdentity(c.path);
        EXPECT_EQ(identity.mount, c.mount) << c.path;
        EXPECT_EQ(identity.name, c.name) << c.path;
        EXPECT_EQ(identity.uuid, std::string("mount:") + c.mount) << c.path;
        // A path can't tell the capacity, so it stays unset rather than 0.
        EXPECT_FALSE(identity.capacity);
        EXPECT_TRUE(identity.isLocal);
    }
}

TEST(MountedVolumes, VisibleVolumesByUUID) {
    FixedVolumes volumes;
    EXPECT_TRUE(mountedVolumes(volumes).empty());
    // The hidden volume is left out, and a volume without a UUID is listed under its mount-based
    // id. Two mounts share the id card, and the later one in the table wins.
    volumes.table = {volumeAt("/", "root"), volumeAt("/boot/efi", "efi", true),
                     volumeAt("/media/u/NO NAME", "mount:/media/u/NO NAME"), volumeAt("/media/u/Card", "card"),
                     volumeAt("/media/u/Card 1", "card")};
    EXPECT_EQ(mountedVolumes(volumes), (std::map<std::string, std::string>{
                                           {"root", "/"},
                                           {"mount:/media/u/NO NAME", "/media/u/NO NAME"},
                                           {"card", "/media/u/Card 1"},
                                       }));
}

} // namespace
} // namespace tarnix
