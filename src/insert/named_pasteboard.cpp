/*
 * Keeps a pasteboard as a folder with one file per type, plus hidden files for the lock and the
 * change count. The constructor checks each folder on the way down; after that each operation
 * takes the folder's lock for its whole length, shared for reading and exclusive for changing.
 * Files are replaced by rename, and the count is raised under the same exclusive lock as the
 * change it stands for.
 */
#include "insert/named_pasteboard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace tarnix {

namespace {

namespace fs = std::filesystem;

// Names and types become file names: one plain component, never hidden,
// so they cannot meet the lock and count files or leave the folder.
bool isComponent(const std::string& text) {
    // Barring a leading dot also rules out "." and "..". The limit of 200 leaves room for the
    // ".staged-" prefix within the usual 255 bytes of a file name.
    return !text.empty() && text.front() != '.' && text.find('/') == std::string::npos &&
           text.find('\0') == std::string::npos && text.size() <= 200;
}

constexpr const char* lockFile = ".lock";
constexpr const char* countFile = ".count";

// A folder of the user's own: made owner-only when missing, refused when
// someone else owns it, others may use it, or it is a link.
void ensurePrivateFolder(const fs::path& folder, bool requireOwnerOnly) {
    // An existing entry is no failure yet: the check below decides whether it will do.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make " + folder.string());
    // lstat looks at a link itself, so a link to a folder fails the S_ISDIR test. With owner-only
    // access required, mode 0750 is refused, as 0750 & 077 is 050.
    struct stat about {};
    if (::lstat(folder.c_str(), &about) != 0 || !S_ISDIR(about.st_mode) || about.st_uid != ::getuid() ||
        (requireOwnerOnly && (about.st_mode & 077) != 0))
        throw std::runtime_error(folder.string() + " is not a private folder of this user");
}

// Holds the folder's lock for the life of the object. The lock sits on a file of its own because a
// rename replaces the data files, and a lock on one of those would stay with the replaced file.
class FolderLock {
public:
    FolderLock(const fs::path& folder, int operation) {
        fd_ = ::open((folder / lockFile).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            while (::flock(fd_, operation) != 0 && errno == EINTR) continue;
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_); // closing lets the lock go
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

// None means the file could not be opened; an empty file gives an empty text.
std::optional<std::string> readWhole(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

// Written beside the file and renamed over it, so a reader that does not
// take the lock still never sees half of it.
bool writeWhole(const fs::path& file, const std::string& text) {
    // In the same folder, so the rename stays within one file system; the leading dot keeps it out
    // of types().
    const fs::path staged = file.parent_path() / (".staged-" + file.filename().string());
    const int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < text.size()) {
        // A write may take just part of the text, so the next one goes on from there.
        const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        written += static_cast<std::size_t>(put);
    }
    // An error may show up only at close, so its result counts too. On failure the staged file is
    // removed and the old file stays as it was.
    const bool whole = ::close(fd) == 0 && written == text.size();
    if (!whole || ::rename(staged.c_str(), file.c_str()) != 0) {
        ::unlink(staged.c_str());
        return false;
    }
    return true;
}

// No count file yet reads as 0, so the first change writes 1.
std::int64_t readCount(const fs::path& folder) {
    const auto text = readWhole(folder / countFile);
    if (!text) return 0;
    return std::strtoll(text->c_str(), nullptr, 10);
}

// Call with the exclusive lock held: two processes that both read 4 would both write 5, and one
// change would go uncounted.
void raiseCount(const fs::path& folder) { writeWhole(folder / countFile, std::to_string(readCount(folder) + 1)); }

} // namespace

fs::path NamedPasteboard::runtimeFolder() {
    // An unset, empty or relative path falls through to the temporary folder. The runtime folder
    // itself may be open to others, but the folders made inside it may not.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        ensurePrivateFolder(runtime, false);
        return runtime;
    }
    // The user id in the name keeps users who share the temporary folder apart.
    const fs::path folder = fs::temp_directory_path() / ("tarnix-runtime-" + std::to_string(::getuid()));
    ensurePrivateFolder(folder, true);
    return folder;
}

NamedPasteboard::NamedPasteboard(const std::string& name) {
    if (!isComponent(name)) throw std::runtime_error("not a pasteboard name: " + name);
    const fs::path pasteboards = runtimeFolder() / "tarnix-pasteboards";
    // mkdir makes one level at a time, so the parent has to come first.
    ensurePrivateFolder(pasteboards, true);
    folder_ = pasteboards / name;
    ensurePrivateFolder(folder_, true);
}

std::int64_t NamedPasteboard::changeCount() const {
    const FolderLock lock(folder_, LOCK_SH);
    return readCount(folder_);
}

void NamedPasteboard::clearContents() {
    const FolderLock lock(folder_, LOCK_EX);
    std::error_code failed;
    // The lock file must stay: once removed, another process could create and lock a new one while
    // this lock is still held.
    for (const auto& entry : fs::directory_iterator(folder_, failed))
        if (isComponent(entry.path().filename().string())) fs::remove(entry.path(), failed);
    raiseCount(folder_);
}

bool NamedPasteboard::setString(const std::string& text, const std::string& type) {
    if (!isComponent(type)) return false;
    const FolderLock lock(folder_, LOCK_EX);
    if (!writeWhole(folder_ / type, text)) return false;
    // Raised after the file is in place, and not at all when the write failed.
    raiseCount(folder_);
    return true;
}

std::optional<std::string> NamedPasteboard::stringForType(const std::string& type) const {
    if (!isComponent(type)) return std::nullopt;
    const FolderLock lock(folder_, LOCK_SH);
    return readWhole(folder_ / type);
}

// The names come in whatever order the folder lists them.
std::vector<std::string> NamedPasteboard::types() const {
    const FolderLock lock(folder_, LOCK_SH);
    std::vector<std::string> found;
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(folder_, failed))
        if (isComponent(entry.path().filename().string())) found.push_back(entry.path().filename().string());
    return found;
}

} // namespace tarnix
