#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarnix::testing {

// A small tmpfs of its own, mounted on a temporary folder for as long as it
// lives: filled to its last byte and freed again, it is a full disk that
// nothing else on the machine notices. Mounting needs root; where it is
// refused, `mounted()` is false and the test that needs it skips.
class SmallDisk {
public:
    explicit SmallDisk(int megabytes = 16) {
        const std::string options = "size=" + std::to_string(megabytes) + "m,mode=0700";
        mounted_ = ::mount("tarnix-test", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDisk() {
        // Detached, so that a file a failed test left open cannot keep it.
        if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return folder_.path(); }

    // Takes every byte left with a file of ballast, in ever smaller writes.
    void fill() const {
        const int fd = ::open(ballast().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0) return;
        const std::vector<char> block(1 << 20, 0);
        for (std::size_t size = block.size(); size > 0; size /= 2)
            while (::write(fd, block.data(), size) > 0) {}
        ::close(fd);
    }
    void free() const { std::filesystem::remove(ballast()); }

private:
    std::filesystem::path ballast() const { return folder_.path() / ".ballast"; }

    TempDir folder_;
    bool mounted_ = false;
};

} // namespace tarnix::testing
