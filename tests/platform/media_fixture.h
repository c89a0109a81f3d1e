#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace tarnix::testing {

// Makes a small media file with the ffmpeg command; the arguments come
// before the output path.
inline std::filesystem::path makeMedia(const std::filesystem::path& file, const std::string& arguments) {
    const std::string command = "ffmpeg -nostdin -loglevel error -y " + arguments + " '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return file;
}

} // namespace tarnix::testing
