#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tarnix {

// A regular file opened for reading. Opening a FIFO waits for a writer that
// may never come, and a look at the path before the open can be overtaken
// by a swap, so the file is opened without waiting and judged by what the
// descriptor holds. Throws std::filesystem::filesystem_error with the
// system's error when it cannot be opened, std::errc::is_a_directory for a
// folder and std::errc::invalid_argument for anything else that is not a
// regular file.
class OpenedFile {
public:
    explicit OpenedFile(const std::filesystem::path& file);
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    int descriptor() const { return descriptor_; }
    std::int64_t size() const { return size_; }
    // A path that names this opened file, whatever has since become of the
    // path it was opened by: for libraries that open files by path.
    std::filesystem::path path() const;

private:
    int descriptor_ = -1;
    std::int64_t size_ = 0;
};

// The bytes of a regular file. Throws std::filesystem::filesystem_error as
// OpenedFile does, and with the system's error when it cannot be read.
std::string readWholeFile(const std::filesystem::path& file);

// The same for a file that must hold UTF-8 text; other bytes throw the same
// error with std::errc::illegal_byte_sequence.
std::string readUTF8File(const std::filesystem::path& file);

} // namespace tarnix
