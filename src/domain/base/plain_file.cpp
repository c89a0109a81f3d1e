#include "domain/base/plain_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnix {

PlainFileText readPlainFile(const std::filesystem::path& file, std::size_t most, bool ownOnly) {
    const auto refused = [](std::string why) { return PlainFileText{std::nullopt, std::move(why)}; };
    // Not following a link, and not waiting for a writer at a named pipe.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0 && errno == ENOENT) return {};
    if (descriptor < 0 && errno == ELOOP) return refused("is a symbolic link");
    if (descriptor < 0) return refused(std::string("cannot be opened (") + std::strerror(errno) + ")");
    const struct Closing {
        int descriptor;
        ~Closing() { ::close(descriptor); }
    } closing{descriptor};
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return refused(std::string("cannot be read (") + std::strerror(errno) + ")");
    if (!S_ISREG(info.st_mode)) return refused("is not a regular file");
    if (ownOnly && info.st_uid != ::geteuid()) return refused("belongs to another user");
    // What others could change may say what they chose; what they could
    // read they may already have.
    if (ownOnly && (info.st_mode & (S_IWGRP | S_IWOTH))) return refused("can be changed by other users");
    if (ownOnly && (info.st_mode & (S_IRGRP | S_IROTH))) return refused("can be read by other users");
    const std::string tooLarge = "is larger than " + std::to_string(most) + " bytes";
    if (static_cast<std::uintmax_t>(info.st_size) > most) return refused(tooLarge);
    // Read to one byte past the bound: a file that grew meanwhile is refused too.
    std::string text(most + 1, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(descriptor, text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refused(std::string("cannot be read (") + std::strerror(errno) + ")");
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > most) return refused(tooLarge);
    text.resize(filled);
    return {std::move(text), {}};
}

} // namespace tarnix
