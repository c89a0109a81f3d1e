// Letting go of files on drives about to be unmounted, and staging their
// clips again from proxies.

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/viewer/mpv_player.h"
#include "app/viewer/viewer_controller.h"
#include "core/studio/mount_table.h"

namespace tarnix {

namespace {

// Compares the spelling only and asks nothing of the disk: /media/./a matches /media/a, while a
// symbolic link to it does not.
bool samePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    return a.lexically_normal() == b.lexically_normal();
}

bool isMountPoint(const std::filesystem::path& path) {
    const std::vector<MountEntry> mounts = mountTable();
    return std::any_of(mounts.begin(), mounts.end(),
                       [&](const MountEntry& mount) { return samePath(mount.mountPoint, path); });
}

} // namespace

void ViewerController::volumeWillUnmount(const std::filesystem::path& volume) {
    // A volume announced again is not listed twice. It is listed before the restaging, which
    // therefore runs with the volume already marked as going.
    if (std::none_of(state.ejecting().begin(), state.ejecting().end(),
                     [&](const std::filesystem::path& listed) { return samePath(listed, volume); }))
        state.startEjecting(volume);
    if (state.staged().source && isOnVolume(*state.staged().source, volume)) restage(true);
}

void ViewerController::volumeDidUnmount(const std::filesystem::path& volume) {
    state.stopEjecting([&](const std::filesystem::path& listed) { return samePath(listed, volume); });
}

void ViewerController::volumesMounted() {
    // A volume that is no longer mounted has gone, announced or not.
    state.stopEjecting([](const std::filesystem::path& listed) { return !isMountPoint(listed); });
    // Only a clip staged as offline is tried again; one that is showing stays untouched when some
    // other volume arrives.
    if (state.staged().offline) restage(false);
}

void ViewerController::restage(bool letGo) {
    if (!state.staged().clip || !state.staged().shot) return;
    // Time and play state are read first, because removing the item below takes them away.
    const double time = transport.playerTime();
    const bool wasPlaying = player->rate() != 0;
    if (letGo) {
        player->pause();
        player->removeItem();
        releaseFile();
        state.letGoOfFile();
    }
    const ShotID shot = state.staged().shot->id;
    // Staging answers later, when the viewer may be gone or on another shot; the guarded pointer
    // and the copied shot id let the callbacks notice both.
    QPointer<ViewerController> self(this);
    stageClip(
        *state.staged().clip, *state.staged().shot,
        [self, shot] { return self && self->state.staged().shot && self->state.staged().shot->id == shot; }, time,
        [self, wasPlaying](StageOutcome outcome) {
            // A viewer that was paused stays paused at the restored time.
            if (self && outcome == StageOutcome::playing && wasPlaying) self->player->play();
        });
}

} // namespace tarnix
