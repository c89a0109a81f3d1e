/*
 * Opens a file without waiting, checks through the descriptor that it is a regular file, and reads
 * it to its end. readUTF8File builds on readWholeFile, which holds an OpenedFile for as long as it
 * reads. Errors carry the path the caller gave.
 */
#include "media/whole_file.h"

#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/ustring.h>
#include <unistd.h>

namespace tarnix {

namespace {

[[noreturn]] void throwFileError(const std::filesystem::path& file, std::error_code error) {
    throw std::filesystem::filesystem_error("cannot read file", file, error);
}

bool isUTF8(const std::string& text) {
    // ICU takes the length as an int32_t, so a longer text is refused as if it were not UTF-8.
    if (text.size() > INT32_MAX) return false;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // Without a destination ICU only measures, and reports an overflow for well-formed text that
    // is not empty; malformed bytes give a different error.
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
}

} // namespace

OpenedFile::OpenedFile(const std::filesystem::path& file)
    : descriptor_(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    if (descriptor_ < 0) throwFileError(file, std::error_code(errno, std::generic_category()));
    struct stat found {};
    std::error_code refused;
    if (::fstat(descriptor_, &found) != 0)
        refused = std::error_code(errno, std::generic_category());
    else if (S_ISDIR(found.st_mode))
        refused = std::make_error_code(std::errc::is_a_directory);
    else if (!S_ISREG(found.st_mode))
        refused = std::make_error_code(std::errc::invalid_argument);
    // A constructor that throws runs no destructor, so the descriptor is closed by hand here.
    if (refused) {
        ::close(descriptor_);
        throwFileError(file, refused);
    }
    size_ = static_cast<std::int64_t>(found.st_size);
}

OpenedFile::~OpenedFile() { ::close(descriptor_); }

// The path works only while this object keeps the descriptor open.
std::filesystem::path OpenedFile::path() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

std::string readWholeFile(const std::filesystem::path& file) {
    const OpenedFile opened(file);
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(opened.descriptor(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throwFileError(file, std::error_code(errno, std::generic_category()));
        // A short read is not the end of the file; only a count of 0 is.
        if (count == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string readUTF8File(const std::filesystem::path& file) {
    std::string text = readWholeFile(file);
    if (!isUTF8(text)) throwFileError(file, std::make_error_code(std::errc::illegal_byte_sequence));
    return text;
}

} // namespace tarnix
