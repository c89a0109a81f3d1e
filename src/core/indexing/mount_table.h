#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace tarnix {

// One line of the kernel's table of this process's mounts.
struct MountEntry {
    std::string mountPoint;
    std::string type;
    // The device or remote share mounted ("/dev/sda1", "server:/export").
    std::string source;

    bool operator==(const MountEntry&) const = default;
};

// The mount whose file system has the device number; nothing when the
// table cannot be read or has no such line.
std::optional<MountEntry> mountOfDevice(dev_t device);

} // namespace tarnix
