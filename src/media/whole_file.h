#pragma once

#include <filesystem>
#include <string>

namespace tarnix {

// The bytes of a file. Throws std::filesystem::filesystem_error with the
// system's error when the file cannot be opened or read (a folder included).
std::string readWholeFile(const std::filesystem::path& file);

// The same for a file that must hold UTF-8 text; other bytes throw the same
// error with std::errc::illegal_byte_sequence.
std::string readUTF8File(const std::filesystem::path& file);

} // namespace tarnix
