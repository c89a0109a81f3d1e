/*
 * Makes the path absolute and shortens it until stat succeeds, then finds the mount of that device
 * and compares its type with a fixed list of network types.
 */
#include "core/search/external_volume.h"

#include <sys/stat.h>

#include <array>
#include <optional>
#include <string_view>

#include "core/indexing/mount_table.h"

namespace tarnix {

namespace {

bool isNetworkType(std::string_view type) {
    // Types are matched whole, so "fuse.sshfs" counts but a bare "fuse" does not.
    static constexpr std::array<std::string_view, 14> network{
        "nfs", "nfs4", "cifs",      "smb3",   "smbfs", "ncpfs",      "afs",
        "9p",  "ceph", "glusterfs", "lustre", "davfs", "fuse.sshfs", "fuse.glusterfs"};
    for (std::string_view kind : network)
        if (type == kind) return true;
    return false;
}

} // namespace

bool isExternalVolume(const std::filesystem::path& path) {
    std::filesystem::path probe = std::filesystem::absolute(path).lexically_normal();
    struct stat info {};
    // Walks up to a path that exists; the root always does.
    while (::stat(probe.c_str(), &info) != 0) {
        // Any stat failure moves the probe up, a denied one too; the root check ends the loop.
        if (probe == probe.root_path() || !probe.has_relative_path()) return false;
        probe = probe.parent_path();
    }
    const std::optional<MountEntry> mount = mountOfDevice(info.st_dev);
    return mount && isNetworkType(mount->type);
}

} // namespace tarnix
