#include "core/stacks/export_destination.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace tarnix {

namespace {

[[noreturn]] void throwErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Removes the file it names unless that was renamed into place or it has
// no name yet, then closes the descriptor, and with it the lock: a failure
// anywhere leaves nothing behind.
struct TemporaryFile {
    std::string path;
    int fd = -1;
    bool placed = true;

    ~TemporaryFile() {
        if (!placed) ::unlink(path.c_str());
        if (fd >= 0) ::close(fd);
    }
};

// The hidden name of a temporary of the destination: "." + its name +
// ".tarnix-" and six characters chosen at random. The program's name in it
// keeps it apart from what the user or another tool keeps beside the
// document (".Keeper.fcpxml.backup", a copy tool's ".Keeper.fcpxml.Ab12Cd"),
// which is never taken for ours.
std::string temporaryPrefix(const std::filesystem::path& destination) {
    return "." + destination.filename().string() + ".tarnix-";
}

bool isTemporaryOf(const std::string& entry, const std::string& prefix) {
    return entry.size() == prefix.size() + 6 && entry.starts_with(prefix);
}

// A writer holds its temporary locked until it is renamed into place, and
// the lock goes with the process: an unlocked one was left by a writer cut
// short, whose document never arrived, and is removed.
void removeAbandoned(const std::filesystem::path& folder, const std::string& prefix) {
    std::error_code failed;
    for (std::filesystem::directory_iterator entry(folder, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        if (!isTemporaryOf(entry->path().filename().string(), prefix)) continue;
        const int fd = ::open(entry->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(entry->path().c_str());
        ::close(fd);
    }
}

// Whether the path still names the open file: a sweep may have removed it
// between its making and its locking.
bool stillNamed(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// A new hidden file beside the destination, made and locked, for a file
// system that keeps no unnamed files.
void openNamed(TemporaryFile& temporary, const std::filesystem::path& folder, const std::string& prefix) {
    for (;;) {
        std::string name = (folder / (prefix + "XXXXXX")).string();
        // mkstemp opens a new name exclusively, so no link planted there is
        // followed.
        temporary.fd = ::mkstemp(name.data());
        if (temporary.fd < 0) throwErrno("cannot create the document");
        temporary.path = std::move(name);
        temporary.placed = false;
        // Where the file system locks nothing, no sweep removes it either.
        if (::flock(temporary.fd, LOCK_EX) != 0 || stillNamed(temporary.fd, temporary.path)) return;
        // Another writer's sweep took it first: nothing of ours is left to
        // remove.
        temporary.placed = true;
        ::close(std::exchange(temporary.fd, -1));
    }
}

// Gives the unnamed file a new hidden name beside the destination, which a
// link never takes over.
void linkNamed(TemporaryFile& temporary, const std::filesystem::path& folder, const std::string& prefix) {
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    const std::string opened = "/proc/self/fd/" + std::to_string(temporary.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = (folder / prefix).string();
        for (int i = 0; i < 6; ++i) name += letters[pick(random)];
        if (::linkat(AT_FDCWD, opened.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary.path = std::move(name);
            temporary.placed = false;
            return;
        }
        if (errno != EEXIST) throwErrno("cannot write the document");
    }
    errno = EEXIST;
    throwErrno("cannot write the document");
}

} // namespace

ExportDestinationError::ExportDestinationError(Case which) : Error(std::string(message(which))), case_(which) {}

std::string_view ExportDestinationError::message(Case which) {
    switch (which) {
    case Case::notDocumentPath:
        return "The destination has to be a full path to a file ending in .fcpxml or .xml.";
    case Case::noFolder:
        return "The destination's folder does not exist.";
    case Case::symbolicLink:
        return "The destination is a symbolic link; choose the file itself.";
    case Case::notRegularFile:
        return "The destination is not a file that can be replaced.";
    }
    return {};
}

void checkDestination(const std::filesystem::path& destination) {
    using Case = ExportDestinationError::Case;
    const std::filesystem::path extension = destination.extension();
    if (!destination.is_absolute() || (extension != ".fcpxml" && extension != ".xml"))
        throw ExportDestinationError(Case::notDocumentPath);
    std::error_code error;
    if (!std::filesystem::is_directory(destination.parent_path(), error)) throw ExportDestinationError(Case::noFolder);
    // The entry itself, not what a link names: a link is refused, so that
    // its target is never replaced.
    const std::filesystem::file_status status = std::filesystem::symlink_status(destination, error);
    if (std::filesystem::is_symlink(status)) throw ExportDestinationError(Case::symbolicLink);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw ExportDestinationError(Case::notRegularFile);
}

void writeDocument(const std::filesystem::path& destination, const std::string& text) {
    checkDestination(destination);
    const std::filesystem::path folder = destination.parent_path();
    const std::string prefix = temporaryPrefix(destination);
    removeAbandoned(folder, prefix);
    TemporaryFile temporary;
    // Unnamed until it is whole, where the file system allows it: a writer
    // cut short then leaves nothing in the user's folder.
    temporary.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (temporary.fd >= 0) {
        if (::flock(temporary.fd, LOCK_EX) != 0) throwErrno("cannot create the document");
    } else {
        openNamed(temporary, folder, prefix);
    }
    if (::fchmod(temporary.fd, 0644) != 0) throwErrno("cannot create the document");
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t wrote = ::write(temporary.fd, text.data() + written, text.size() - written);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            throwErrno("cannot write the document");
        }
        written += static_cast<std::size_t>(wrote);
    }
    if (::fsync(temporary.fd) != 0) throwErrno("cannot write the document");
    // Named only now, for the rename: a writer cut short in between leaves
    // it unlocked, and the next write removes it.
    if (temporary.path.empty()) linkNamed(temporary, folder, prefix);
    // Checked again right before the rename, which replaces whatever entry
    // is there and never what a link points to. The file stays open, and
    // so locked, until it has its place.
    checkDestination(destination);
    if (::rename(temporary.path.c_str(), destination.c_str()) != 0) throwErrno("cannot write the document");
    temporary.placed = true;
    // The rename itself reaches the disk only with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace tarnix
