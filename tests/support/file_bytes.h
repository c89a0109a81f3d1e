#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tarnix::testing {

// Every byte of a file as it lies on disk; empty for a file that is not
// there.
inline std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace tarnix::testing
