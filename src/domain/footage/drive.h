#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"

namespace tarnix {

// A mounted volume as the file system reports it.
struct VolumeIdentity {
    std::string uuid; // "mount:" and the mount path for a volume that reports none
    std::string name;
    std::string mount;
    std::optional<std::int64_t> capacity; // bytes, when reported
    bool isLocal = false;

    bool operator==(const VolumeIdentity& other) const;
};

// A volume row with what the studio holds on it, as the library lists it.
// The store fills everything but connected and unready, which the drive
// listing sets.
struct Drive {
    VolumeID id;
    std::string uuid;
    std::string name;
    std::string mount;
    std::optional<std::int64_t> capacity;
    bool isLocal = false;
    Date lastSeen;
    bool connected = false;
    std::vector<ProjectID> projects;
    std::int64_t clips = 0;
    std::int64_t bytes = 0;
    std::int64_t unready = 0;

    bool isStartupDisk() const { return mount == "/"; }
    // Not the startup disk, holding footage none of which still needs it.
    bool readyToUnplug() const { return !isStartupDisk() && clips >= 1 && unready == 0; }

    bool operator==(const Drive& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::VolumeIdentity> {
    std::size_t operator()(const tarnix::VolumeIdentity& volume) const noexcept;
};

template <>
struct std::hash<tarnix::Drive> {
    std::size_t operator()(const tarnix::Drive& drive) const noexcept;
};
