#pragma once

#include <filesystem>
#include <string>

#include "domain/footage/picture.h"

namespace tarnix::testing {

// A folder of the tiny TorchScript models the platform tests load (random
// weights, the right names and shapes) and of tokenizer resources of the
// shipped sizes, made once per test program with Debian's python3-torch.
const std::filesystem::path& testModels();

// Decodes a picture file with the ffmpeg command into RGBA bytes.
Picture decodedPicture(const std::filesystem::path& file);

// Runs a shell command; false when it fails.
bool run(const std::string& command);

} // namespace tarnix::testing
