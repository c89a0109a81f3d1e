#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/studio/mount_table.h"
#include "domain/footage/drive.h"

namespace tarnix {

// A mounted file system with the identity its drive is known by. Hidden ones
// (the system's own folders) hold files but are no drive the user plugs in.
struct MountedVolume {
    VolumeIdentity identity;
    bool hidden = false;

    bool operator==(const MountedVolume&) const = default;
};

// Where the volumes come from: the computer's own mounts, or a fixed table
// in tests.
class VolumeSource {
public:
    virtual ~VolumeSource() = default;
    // Pseudo file systems (proc, tmpfs, cgroup, ...) are left out.
    virtual std::vector<MountedVolume> volumes() const = 0;
};

// The kernel's mount table, with UUIDs from libblkid and capacities from
// statvfs.
class SystemVolumes final : public VolumeSource {
public:
    std::vector<MountedVolume> volumes() const override;
};

// What a mount table line says of its volume; nothing for a pseudo file
// system. Network file systems and FUSE mounts are not local.
std::optional<MountedVolume> mountedVolume(const MountEntry& entry, const std::optional<std::string>& uuid,
                                           std::optional<std::int64_t> capacity);

// The volume holding the location: the one mounted at the longest leading
// folder of its path (whole folder names, case included); made from the
// path alone when none is.
VolumeIdentity volumeIdentity(const std::vector<MountedVolume>& volumes, const std::filesystem::path& location);

// A volume known by its path only: /media/<user>/<name>, /run/media/<user>/<name>,
// /mnt/<name> and /Volumes/<name> are drives; everything else lies on the
// startup disk.
VolumeIdentity fallbackVolumeIdentity(const std::filesystem::path& location);

// Whether the nearest existing location at or above the path lies on a
// volume that is not local.
bool isExternalVolume(const std::vector<MountedVolume>& volumes, const std::filesystem::path& location);

// The visible volumes mounted now: each identity's UUID text and its mount
// path; a later volume with the same UUID replaces an earlier one.
std::map<std::string, std::string> mountedVolumes(const VolumeSource& source);

} // namespace tarnix
