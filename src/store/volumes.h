/*
 * Declares how clips are tied to the drives they lie on and how those ties follow a drive or a
 * file that moves. A drive is noted first, which yields the id the clip functions work with. A
 * changed mount is then carried into the stored paths, and a single clip can be repointed and put
 * back.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/drive.h"
#include "store/studio_store.h"
#include "store/value.h"

namespace tarnix {

// Drives, path rebasing and relinking.
struct NotedVolume {
    VolumeID id;
    std::optional<std::string> previousMount; // set when the drive came back at another mount

    bool operator==(const NotedVolume&) const = default;
};

// One assignment for setClipVolumes; when a clip appears in several, the last one counts.
struct ClipVolume {
    ClipID clip;
    VolumeID volume;
};

// A drive together with the ids of its clips; drives() makes one only where that list is not
// empty.
struct DriveClips {
    Drive drive;
    std::vector<ClipID> clips;

    bool operator==(const DriveClips&) const = default;
};

// Where a clip was before repoint, in the parts restorePointer takes back. A bookmark of zero
// length is still a bookmark and differs from an absent one.
struct ClipLocation {
    std::string path;
    std::optional<Bytes> bookmark;
    std::optional<VolumeID> volume;

    bool operator==(const ClipLocation&) const = default;
};

NotedVolume noteVolume(StudioStore& store, const VolumeIdentity& identity, Date seen);
std::vector<DriveClips> drives(StudioStore& store);
std::optional<Drive> volume(StudioStore& store, VolumeID id);
void setClipVolumes(StudioStore& store, const std::vector<ClipVolume>& pairs);
// Either mount may be given with or without its trailing slash. Only clips recorded on this volume
// are touched, even if others share the prefix.
std::int64_t moveMount(StudioStore& store, VolumeID volume, std::string from, std::string to);
std::unordered_map<VolumeID, std::vector<Clip>> clipsOnVolumes(StudioStore& store,
                                                               const std::vector<VolumeID>& volumes);
std::vector<Clip> clipsWithoutVolume(StudioStore& store);
std::vector<Clip> clipsMatching(StudioStore& store, std::int64_t bytes, const std::string& filename);
// Answers nothing, and changes nothing, when no clip has this id.
std::optional<ClipLocation> repoint(StudioStore& store, ClipID id, const std::string& path,
                                    const std::optional<Bytes>& bookmark, std::optional<VolumeID> volume);
void restorePointer(StudioStore& store, ClipID id, const std::string& path, const std::optional<Bytes>& bookmark,
                    std::optional<VolumeID> volume);

} // namespace tarnix
