#include "core/search/external_volume.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace tarnix {

namespace {

bool isNetworkType(std::string_view type) {
    static constexpr std::array<std::string_view, 14> network{
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs", "lustre", "davfs",
        "fuse.sshfs", "fuse.glusterfs"};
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
        if (probe == probe.root_path() || !probe.has_relative_path()) return false;
        probe = probe.parent_path();
    }
    const std::string device = std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
    // Each line: id, parent, major:minor, root, mount point, options, optional
    // fields, "-", file-system type, source, super options.
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        fields >> id >> parent >> numbers;
        if (numbers != device) continue;
        const auto separator = line.find(" - ");
        if (separator == std::string::npos) continue;
        std::istringstream tail(line.substr(separator + 3));
        std::string type;
        tail >> type;
        return isNetworkType(type);
    }
    return false;
}

} // namespace tarnix
