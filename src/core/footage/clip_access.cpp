#include "core/footage/clip_access.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/studio/user_message.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

// Whether the file is gone, refused or failing to read. What stands there
// and is no regular file (a folder, a FIFO, a device) is in reach but never
// footage: its clip fails for good instead of waiting for a file that will
// never come. Opened without blocking, so that a FIFO swapped in after the
// look cannot hold the indexer.
bool outOfReach(const std::filesystem::path& file) {
    struct stat found {};
    if (::stat(file.c_str(), &found) != 0) return true;
    if (!S_ISREG(found.st_mode)) return false;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return true;
    bool unreadable = ::fstat(descriptor, &found) != 0;
    if (!unreadable && S_ISREG(found.st_mode) && found.st_size > 0) {
        char byte = 0;
        ssize_t count = 0;
        do count = ::read(descriptor, &byte, 1);
        while (count < 0 && errno == EINTR);
        unreadable = count != 1;
    }
    ::close(descriptor);
    return unreadable;
}

} // namespace

std::optional<Bytes> ClipAccess::makeBookmark(const std::filesystem::path&) { return std::nullopt; }

ClipAccess::Scoped ClipAccess::open(const Clip& clip) const { return Scoped{clip.path, false}; }

bool ClipAccess::clipIsUnreachable(const Clip& clip, std::exception_ptr error) const {
    if (isMissingFileError(error)) return true;
    try {
        const Scoped opened = open(clip);
        const bool unreadable = outOfReach(opened.url);
        opened.stop();
        return unreadable;
    } catch (...) {
        return true;
    }
}

std::optional<ClipAccess::Scoped> ClipAccess::scopedURL(const std::filesystem::path& path,
                                                        const std::optional<Bytes>&) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    return Scoped{path, false};
}

void ClipAccess::report(const Clip& clip, std::string_view message) {
    {
        std::lock_guard lock(mutex_);
        if (!reported_.insert(clip.id).second) return;
    }
    log_.error(format("clip %lld %s: %.*s", static_cast<long long>(clip.id.raw), clip.filename.c_str(),
                      static_cast<int>(message.size()), message.data()));
}

} // namespace tarnix
