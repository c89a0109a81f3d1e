/*
 * Turns two sources of mount news into calls and notices. GLib's volume monitor announces an
 * unmount beforehand, which is posted process-wide; the mount table, compared with the set kept
 * from the last look, shows what has gone or come since.
 */
#include "app/viewer/volume_watch.h"

#include <gio/gio.h>

#include <algorithm>
#include <iterator>

#include "app/kit/mount_watcher.h"
#include "app/viewer/viewer_controller.h"
#include "core/studio/mount_table.h"

namespace tarnix {

namespace {

// The comparison in mountsChanged needs sorted ranges, which the set gives; a point mounted over
// twice counts once.
std::set<std::string> mountPoints() {
    std::set<std::string> points;
    for (const MountEntry& mount : mountTable()) points.insert(mount.mountPoint);
    return points;
}

// Called by the volume monitor on the GUI thread, whose loop is GLib's.
void preUnmount(GVolumeMonitor*, GMount* mount, gpointer) {
    GFile* root = g_mount_get_root(mount);
    if (root == nullptr) return;
    // A mount without a local path gives null and is passed over. Both the path and the root
    // belong to the caller and are released here.
    if (char* path = g_file_get_path(root)) {
        VolumeWatch::postWillUnmount(path);
        g_free(path);
    }
    g_object_unref(root);
}

} // namespace

StudioEvent<std::filesystem::path>& volumeWillUnmountNotice() {
    static StudioEvent<std::filesystem::path> notice;
    return notice;
}

VolumeWatch::VolumeWatch(ViewerController& viewer) : QObject(&viewer), viewer_(viewer), mounted_(mountPoints()) {
    if (GVolumeMonitor* monitor = g_volume_monitor_get()) {
        monitor_ = monitor;
        handler_ = g_signal_connect(monitor, "mount-pre-unmount", G_CALLBACK(preUnmount), nullptr);
    }
    // Created last, when the first look at the table is already in mounted_ to compare with.
    mounts_ = std::make_unique<MountWatcher>([this] { mountsChanged(); });
}

VolumeWatch::~VolumeWatch() {
    if (monitor_ != nullptr) {
        // The monitor is shared and can outlive this watch, so dropping the reference alone would
        // leave the handler connected.
        g_signal_handler_disconnect(monitor_, handler_);
        g_object_unref(monitor_);
    }
}

void VolumeWatch::postWillUnmount(const std::filesystem::path& volume) { volumeWillUnmountNotice()(volume); }

void VolumeWatch::mountsChanged() {
    std::set<std::string> now = mountPoints();
    std::vector<std::string> gone;
    // From {/, /media/a} to {/, /media/b}, gone holds /media/a and came is true.
    std::set_difference(mounted_.begin(), mounted_.end(), now.begin(), now.end(), std::back_inserter(gone));
    const bool came = !std::includes(mounted_.begin(), mounted_.end(), now.begin(), now.end());
    mounted_ = std::move(now);
    for (const std::string& volume : gone) viewer_.volumeDidUnmount(volume);
    if (came) viewer_.volumesMounted();
}

} // namespace tarnix
