#include "core/footage/clip_access.h"

#include <fstream>

#include "core/studio/user_message.h"
#include "domain/base/text.h"

namespace tarnix {

std::optional<Bytes> ClipAccess::makeBookmark(const std::filesystem::path&) { return std::nullopt; }

ClipAccess::Scoped ClipAccess::open(const Clip& clip) const { return Scoped{clip.path, false}; }

bool ClipAccess::isUnreachable(const Clip& clip, std::exception_ptr error) const {
    if (isMissingFileError(error)) return true;
    try {
        const Scoped opened = open(clip);
        const std::filesystem::path file = opened.url;
        bool unreadable = !std::filesystem::is_regular_file(file);
        if (!unreadable) {
            std::ifstream stream(file, std::ios::binary);
            char byte = 0;
            unreadable = !stream || (!stream.read(&byte, 1) && std::filesystem::file_size(file) > 0);
        }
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
