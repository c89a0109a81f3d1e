#pragma once

#include <filesystem>

namespace tarnix {

// Whether the nearest existing folder at or above the path lies on a
// network file system. A volume whose kind cannot be read counts as local.
bool isExternalVolume(const std::filesystem::path& path);

} // namespace tarnix
