#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "domain/footage/file_stamp.h"

namespace tarnix {

// Everything below the folder, depth first, each folder's entries in name
// order. Hidden entries (a name that begins with a point) are passed over
// with all they hold, project and studio packages are neither listed nor
// entered, and folder links are listed but not followed. What cannot be
// read is left out; a folder that cannot be listed gives nothing.
std::vector<std::filesystem::path> folderItems(const std::filesystem::path& folder);

// What is being written below the folder, as one look finds it: the bytes of
// its files and the latest time anything there, the folder itself
// included, was written, renamed or had its times set. Hidden entries count
// (copy tools write into hidden temporaries and rename them when done);
// packages are not entered, as in folderItems. The status change time
// counts beside the modification time: a copy that keeps the card's times
// still changes that. Nothing when the folder cannot be looked at.
std::optional<FileStamp> folderStamp(const std::filesystem::path& folder);

} // namespace tarnix
