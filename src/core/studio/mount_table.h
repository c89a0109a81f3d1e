#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

// One line of the kernel's table of this process's mounts.
struct MountEntry {
    std::string device; // "major:minor" of the mounted file system
    std::string mountPoint;
    std::string type;
    // The device or remote share mounted ("/dev/sda1", "server:/export").
    std::string source;

    bool operator==(const MountEntry&) const = default;
};

// The lines of a mountinfo text, in its order; lines it cannot read are
// left out.
std::vector<MountEntry> parseMountTable(std::string_view text);

// This process's mounts from /proc/self/mountinfo; empty when the table
// cannot be read.
std::vector<MountEntry> mountTable();

} // namespace tarnix
