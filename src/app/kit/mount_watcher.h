#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace tarnix {

// Tells the main thread when a file system is mounted or unmounted: the
// kernel flags this process's mount table with POLLPRI on every change.
class MountWatcher {
public:
    // Without a readable mount table it watches nothing.
    explicit MountWatcher(std::function<void()> changed);
    ~MountWatcher();
    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;

private:
    int fd_ = -1;
    std::function<void()> changed_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tarnix
