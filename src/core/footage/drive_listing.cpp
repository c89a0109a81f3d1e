/*
 * Lists the studio's drives from the store's rows and marks on each whether it is mounted now and
 * how many of its clips still need it. When the caller asks for that count, the clips of the
 * listed drives and two sets of clip ids are fetched up front, and needsDrive then settles each
 * clip against them. Otherwise the clip count from the row stands in for it.
 */
#include "core/footage/drive_listing.h"

#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/footage/clip_pictures.h"
#include "core/studio/studio.h"
#include "core/studio/volume_identity.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/volumes.h"

namespace tarnix {

namespace {

bool isConnected(const Drive& drive, const std::map<std::string, std::string>& mounted) {
    if (mounted.contains(drive.uuid)) return true;
    // A volume without a UUID is known by its mount path alone.
    if (!drive.uuid.starts_with("mount:")) return false;
    // With an error code, a path that cannot be looked at gives false instead of throwing.
    std::error_code error;
    return std::filesystem::exists(drive.mount, error);
}

// The cheap tests come first, so that the proxy files are looked at only
// for clips whose shots are done.
bool needsDrive(const Studio& studio, const Clip& clip, const std::unordered_set<ClipID>& withShots,
                const std::unordered_set<ClipID>& proxied) {
    switch (clip.indexState) {
    case IndexState::failed:
        return false;
    case IndexState::pending:
    case IndexState::indexing:
        return true;
    case IndexState::indexed:
        break;
    }
    // An indexed clip without shots is not counted, whatever copies it has.
    if (!withShots.contains(clip.id)) return false;
    // The set can only settle that a copy is lacking: a clip found in it is still confirmed by
    // hasProxy, and audio clips go to hasProxy directly.
    if (clip.kind != MediaKind::audio && !proxied.contains(clip.id)) return true;
    return !hasProxy(studio, clip);
}

} // namespace

std::vector<Drive> drives(Studio& studio, bool countUnready) {
    StudioStore& store = *studio.store;
    const std::vector<DriveClips> listed = drives(store);
    const std::map<std::string, std::string> mounted = mountedVolumes(*studio.adapters.volumes);

    std::unordered_map<VolumeID, std::vector<Clip>> onVolumes;
    std::unordered_set<ClipID> withShots;
    std::unordered_set<ClipID> proxied;
    if (countUnready) {
        std::vector<VolumeID> ids;
        for (const DriveClips& entry : listed) ids.push_back(entry.drive.id);
        onVolumes = clipsOnVolumes(store, ids);
        withShots = clipsWithShots(store);
        proxied = studio.proxy.proxiedClips();
    }

    std::vector<Drive> answer;
    for (const DriveClips& entry : listed) {
        Drive drive = entry.drive;
        drive.connected = isConnected(drive, mounted);
        if (!countUnready) {
            drive.unready = drive.clips;
        } else {
            // A drive without an entry here keeps the value its row came with.
            const auto found = onVolumes.find(drive.id);
            if (found != onVolumes.end()) {
                studio.work.proxyChecks += static_cast<std::int64_t>(found->second.size());
                for (const Clip& clip : found->second)
                    if (needsDrive(studio, clip, withShots, proxied)) ++drive.unready;
            }
        }
        answer.push_back(std::move(drive));
    }
    return answer;
}

} // namespace tarnix
