/*
 * Turns mount table entries into volumes with an identity, then finds the volume that holds a
 * path. SystemVolumes::volumes gathers a UUID and a capacity for each entry and has mountedVolume
 * build the identity. The lookups compare path text against that list, and volumeIdentity falls
 * back to the shape of the path when no mount point matches. Where no UUID is known, both routes
 * use "mount:" plus the mount path, so one mount point gives one identity text.
 */
#include "core/studio/volume_identity.h"

#include <sys/statvfs.h>

#include <array>
#include <string_view>

#include <blkid/blkid.h>

namespace tarnix {

namespace {

// Whether the path is the folder or lies below it: whole folder names,
// compared byte for byte as Linux does.
bool isPathUnder(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.starts_with('/');
    std::string_view prefix = folder;
    // Without its trailing slash the folder ends at its name, so the next character decides:
    // "/mnt/card2" starts with "/mnt/card", but has '2' at index 9, not '/', and does not lie
    // below it.
    if (prefix.ends_with('/')) prefix.remove_suffix(1);
    return path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/');
}

bool isPseudoType(std::string_view type) {
    static constexpr std::array<std::string_view, 25> pseudo{
        "proc",   "sysfs",    "devtmpfs",   "devpts",   "tmpfs",     "ramfs",    "cgroup",    "cgroup2", "securityfs",
        "pstore", "debugfs",  "tracefs",    "configfs", "fusectl",   "mqueue",   "hugetlbfs", "bpf",     "binfmt_misc",
        "autofs", "efivarfs", "rpc_pipefs", "nsfs",     "selinuxfs", "squashfs", "nfsd"};
    for (std::string_view kind : pseudo)
        if (type == kind) return true;
    return false;
}

bool isNetworkType(std::string_view type) {
    static constexpr std::array<std::string_view, 13> network{
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs", "lustre", "davfs", "sshfs"};
    for (std::string_view kind : network)
        if (type == kind) return true;
    // sshfs and the other FUSE mounts ("fuse.sshfs") reach elsewhere;
    // fuseblk is a local disk read through FUSE.
    return type == "fuse" || type.starts_with("fuse.");
}

// The system's own folders: mounted file systems there are no drive.
bool isSystemFolder(const std::string& mount) {
    // Must come before the list, which holds /run: otherwise a drive at /run/media/user/CARD would
    // count as hidden.
    if (isPathUnder(mount, "/run/media")) return false;
    static constexpr std::array<const char*, 11> system{"/boot", "/efi", "/snap", "/run", "/var", "/etc",
                                                        "/dev",  "/sys", "/proc", "/tmp", "/usr"};
    for (const char* folder : system)
        if (isPathUnder(mount, folder)) return true;
    return false;
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

VolumeIdentity pathOnlyIdentity(std::string mount, std::string name) {
    return VolumeIdentity{"mount:" + mount, std::move(name), mount, std::nullopt, true};
}

} // namespace

std::optional<MountedVolume> mountedVolume(const MountEntry& entry, const std::optional<std::string>& uuid,
                                           std::optional<std::int64_t> capacity) {
    if (isPseudoType(entry.type)) return std::nullopt;
    MountedVolume volume;
    VolumeIdentity& identity = volume.identity;
    identity.mount = entry.mountPoint;
    // lastComponent("/") is empty, so the root needs a name of its own.
    identity.name = identity.mount == "/" ? "Startup Disk" : lastComponent(identity.mount);
    identity.uuid = uuid && !uuid->empty() ? *uuid : "mount:" + identity.mount;
    identity.capacity = capacity;
    identity.isLocal = !isNetworkType(entry.type);
    volume.hidden = isSystemFolder(identity.mount);
    return volume;
}

std::vector<MountedVolume> SystemVolumes::volumes() const {
    blkid_cache cache = nullptr;
    // Without the cache every UUID is simply unknown.
    if (blkid_get_cache(&cache, nullptr) != 0) cache = nullptr;
    std::vector<MountedVolume> found;
    for (const MountEntry& entry : mountTable()) {
        // mountedVolume drops these too; leaving early spares the UUID lookup and the statvfs
        // call.
        if (isPseudoType(entry.type)) continue;
        std::optional<std::string> uuid;
        if (cache && entry.source.starts_with("/dev/")) {
            // libblkid hands over an allocated string, which is copied into uuid and then freed
            // here.
            if (char* value = blkid_get_tag_value(cache, "UUID", entry.source.c_str())) {
                uuid = value;
                free(value);
            }
        }
        // Stays empty for network types and when statvfs fails. f_blocks counts units of f_frsize,
        // so the product is in bytes.
        std::optional<std::int64_t> capacity;
        struct statvfs info {};
        // A network share that has gone away can hang statvfs: only local
        // file systems are asked.
        if (!isNetworkType(entry.type) && ::statvfs(entry.mountPoint.c_str(), &info) == 0)
            capacity = static_cast<std::int64_t>(info.f_blocks) * static_cast<std::int64_t>(info.f_frsize);
        if (std::optional<MountedVolume> volume = mountedVolume(entry, uuid, capacity))
            found.push_back(std::move(*volume));
    }
    if (cache) blkid_put_cache(cache);
    return found;
}

VolumeIdentity volumeIdentity(const std::vector<MountedVolume>& volumes, const std::filesystem::path& location) {
    const std::string path = std::filesystem::absolute(location).lexically_normal().string();
    const MountedVolume* holder = nullptr;
    // Both "/" and "/mnt/card" hold /mnt/card/a.mov; the longer one wins, 9 characters against 1.
    // With >=, the later of two entries at the same mount point wins, as a later mount covers an
    // earlier one.
    for (const MountedVolume& volume : volumes)
        if (isPathUnder(path, volume.identity.mount) &&
            (!holder || volume.identity.mount.size() >= holder->identity.mount.size()))
            holder = &volume;
    return holder ? holder->identity : fallbackVolumeIdentity(location);
}

VolumeIdentity fallbackVolumeIdentity(const std::filesystem::path& location) {
    std::vector<std::string> components;
    for (const std::filesystem::path& component : location.lexically_normal())
        if (!component.empty() && component != "/") components.push_back(component.string());
    auto joined = [&](std::size_t count) {
        std::string mount;
        for (std::size_t i = 0; i < count; ++i) mount += "/" + components[i];
        return mount;
    };
    // The counts make sure the path reaches a drive's name: /media/user has two components and
    // falls through to the startup disk, while /media/user/CARD/a.mov gives the mount
    // /media/user/CARD.
    if (components.size() >= 3 && components[0] == "media") return pathOnlyIdentity(joined(3), components[2]);
    if (components.size() >= 4 && components[0] == "run" && components[1] == "media")
        return pathOnlyIdentity(joined(4), components[3]);
    if (components.size() >= 2 && (components[0] == "mnt" || components[0] == "Volumes"))
        return pathOnlyIdentity(joined(2), components[1]);
    return pathOnlyIdentity("/", "Startup Disk");
}

bool isExternalVolume(const std::vector<MountedVolume>& volumes, const std::filesystem::path& location) {
    std::filesystem::path probe = std::filesystem::absolute(location).lexically_normal();
    // With an error code, exists answers false for a failed lookup instead of throwing, and the
    // walk goes on to the parent. It ends at the root, which has no relative path. If only
    // /mnt/card exists, /mnt/card/new/a.mov is judged by /mnt/card.
    std::error_code error;
    while (!std::filesystem::exists(probe, error) && probe.has_relative_path()) probe = probe.parent_path();
    return !volumeIdentity(volumes, probe).isLocal;
}

std::map<std::string, std::string> mountedVolumes(const VolumeSource& source) {
    std::map<std::string, std::string> mounted;
    for (const MountedVolume& volume : source.volumes())
        if (!volume.hidden) mounted[volume.identity.uuid] = volume.identity.mount;
    return mounted;
}

} // namespace tarnix
