#include "media/whole_file.h"

#include <cerrno>
#include <climits>
#include <system_error>

#include <fcntl.h>
#include <unicode/ustring.h>
#include <unistd.h>

namespace tarnix {

namespace {

// Closes the descriptor however the read ends.
struct Descriptor {
    int value = -1;
    ~Descriptor() {
        if (value >= 0) close(value);
    }
};

[[noreturn]] void throwFileError(const std::filesystem::path& file, std::error_code error) {
    throw std::filesystem::filesystem_error("cannot read file", file, error);
}

bool isUTF8(const std::string& text) {
    if (text.size() > INT32_MAX) return false;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
}

} // namespace

std::string readWholeFile(const std::filesystem::path& file) {
    Descriptor descriptor{open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (descriptor.value < 0) throwFileError(file, std::error_code(errno, std::generic_category()));
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(descriptor.value, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throwFileError(file, std::error_code(errno, std::generic_category()));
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
