#pragma once

#include <QObject>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/link/studio_link.h"

namespace tarnix {

class MountWatcher;
class ViewerController;

// The process's notice "TarnixVolumeWillUnmount": the mount point of a
// volume about to be unmounted, heard by every window on the GUI thread.
StudioEvent<std::filesystem::path>& volumeWillUnmountNotice();

// Learns which volumes are about to go, and which went or came, for one
// main window. The desktop's volume monitor says "about to be unmounted"
// to whoever holds files there, before it unmounts; the notice is posted
// at once and the unmount is never held up. The kernel's mount table tells
// the rest. A plain umount gives no notice before; the kernel refuses it
// while a file is held open. Tells the viewer it serves of each mount point
// that went from the table, and once of any that came; a child of that
// viewer.
class VolumeWatch final : public QObject {
public:
    explicit VolumeWatch(ViewerController& viewer);
    ~VolumeWatch() override;

    // Posts the notice, on the GUI thread.
    static void postWillUnmount(const std::filesystem::path& volume);

private:
    void mountsChanged();

    ViewerController& viewer_;
    // The volume monitor's handler, disconnected when the watch goes.
    void* monitor_ = nullptr;
    unsigned long handler_ = 0;
    std::unique_ptr<MountWatcher> mounts_;
    std::set<std::string> mounted_;
};

} // namespace tarnix
