/*
 * Keeps stored clip paths and volume rows in step with where drives are mounted. A pass first
 * compares the mount stored for each known drive with the present one and moves the paths that
 * differ, then hands the clips without a volume whose files exist to recordVolumes. That function
 * can also discover a changed mount, through the answer of noteVolume, and moves the paths then.
 * Store calls are guarded one by one, so a failure costs only the step at hand.
 */
#include "core/footage/moved_drives.h"

#include <map>
#include <string>

#include "core/footage/clip_access.h"
#include "core/footage/reachability.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "core/studio/volume_identity.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/text.h"
#include "store/studio_store.h"
#include "store/volumes.h"

namespace tarnix {

void followMovedDrives(Studio& studio) {
    StudioStore& store = *studio.store;
    const std::map<std::string, std::string> mounted = mountedVolumes(*studio.adapters.volumes);
    std::vector<DriveClips> listed;
    // On failure the list stays empty: no drive is moved, but the clips without a volume are still
    // looked at.
    dropFailure("list the drives", [&] { listed = drives(store); });
    std::int64_t moved = 0;
    for (const DriveClips& entry : listed) {
        const Drive& drive = entry.drive;
        const auto now = mounted.find(drive.uuid);
        // Drives are matched by uuid, not by name or mount. One that is not mounted now keeps its
        // stored mount, so its paths stay as they are until it returns.
        if (now == mounted.end() || now->second == drive.mount) continue;
        dropFailure("move a drive's mount", [&] { moved += moveMount(store, drive.id, drive.mount, now->second); });
        dropFailure("note a volume", [&] {
            noteVolume(store, VolumeIdentity{drive.uuid, drive.name, now->second, drive.capacity, drive.isLocal},
                       Date::now());
        });
    }
    // Reachability is remembered by clip id, so answers found under the old paths would otherwise
    // outlive the move.
    if (moved > 0) {
        studio.log.notice(format("drives moved: %lld paths follow their drive", static_cast<long long>(moved)));
        forgetReachability(studio);
        markIndexStale(studio);
    }

    std::vector<Clip> volumeless;
    dropFailure("list clips without a volume", [&] { volumeless = clipsWithoutVolume(store); });
    std::vector<std::pair<ClipID, std::filesystem::path>> present;
    for (const Clip& clip : volumeless) {
        const ClipAccess::Scoped opened = studio.access->open(clip);
        std::error_code error;
        if (std::filesystem::exists(opened.url, error)) present.emplace_back(clip.id, opened.url);
        opened.stop();
    }
    recordVolumes(studio, present);
}

void recordVolumes(Studio& studio, const std::vector<std::pair<ClipID, std::filesystem::path>>& clips) {
    if (clips.empty()) return;
    StudioStore& store = *studio.store;
    const std::vector<MountedVolume> volumes = studio.adapters.volumes->volumes();
    // One noted volume per mount: 500 clips on one card cost one noteVolume call and give 500
    // entries in `recorded`.
    std::map<std::string, VolumeID> byMount;
    std::vector<ClipVolume> recorded;
    for (const auto& [clip, file] : clips) {
        const VolumeIdentity identity = volumeIdentity(volumes, file);
        auto known = byMount.find(identity.mount);
        if (known == byMount.end()) {
            NotedVolume noted;
            try {
                noted = noteVolume(store, identity, Date::now());
            } catch (...) {
                // Nothing is remembered for this mount, so the next clip on it tries again.
                continue;
            }
            known = byMount.emplace(identity.mount, noted.id).first;
            // A previous mount means the store knew this volume elsewhere, so clips already stored
            // under the old mount have to follow, not just those passed in.
            if (noted.previousMount) {
                dropFailure("move a drive's mount",
                            [&] { moveMount(store, noted.id, *noted.previousMount, identity.mount); });
                forgetReachability(studio);
            }
        }
        recorded.push_back({clip, known->second});
    }
    dropFailure("store clips' volumes", [&] { setClipVolumes(store, recorded); });
}

} // namespace tarnix
