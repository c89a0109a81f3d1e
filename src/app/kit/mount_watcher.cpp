#include "app/kit/mount_watcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace tarnix {

namespace {

// The flag stays raised until the table is read again from its start.
void readThrough(int fd) {
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    while (::read(fd, buffer, sizeof buffer) > 0) {}
}

} // namespace

MountWatcher::MountWatcher(std::function<void()> changed) : changed_(std::move(changed)) {
    fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    readThrough(fd_);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Exception);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        readThrough(fd_);
        changed_();
    });
}

MountWatcher::~MountWatcher() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

} // namespace tarnix
