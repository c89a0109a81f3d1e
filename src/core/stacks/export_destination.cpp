#include "core/stacks/export_destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace tarnix {

namespace {

[[noreturn]] void throwErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Closes the descriptor and removes the file unless it was renamed into
// place, so a failure anywhere leaves nothing behind.
struct TemporaryFile {
    std::string path;
    int fd = -1;
    bool placed = false;

    ~TemporaryFile() {
        if (fd >= 0) ::close(fd);
        if (!placed) ::unlink(path.c_str());
    }
};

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
    TemporaryFile temporary;
    std::string hidden = ".";
    hidden += destination.filename().string();
    hidden += ".XXXXXX";
    temporary.path = (folder / hidden).string();
    std::vector<char> name(temporary.path.begin(), temporary.path.end());
    name.push_back('\0');
    // mkstemp opens a new name exclusively, so no link planted there is
    // followed.
    temporary.fd = ::mkstemp(name.data());
    if (temporary.fd < 0) {
        temporary.placed = true; // nothing was made to remove
        throwErrno("cannot create the document");
    }
    temporary.path = name.data();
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
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0) throwErrno("cannot write the document");
    // Checked again right before the rename, which replaces whatever entry
    // is there and never what a link points to.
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
