#pragma once

#include <filesystem>
#include <vector>

namespace tarnix {

// Everything below the folder, depth first, each folder's entries in name
// order. Hidden entries (a name that begins with a point) are passed over
// with all they hold, project and studio packages are neither listed nor
// entered, and folder links are listed but not followed. What cannot be
// read is left out; a folder that cannot be listed gives nothing.
std::vector<std::filesystem::path> folderItems(const std::filesystem::path& folder);

} // namespace tarnix
