#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/studio/volume_identity.h"
#include "domain/base/date.h"

namespace tarnix {

class Studio;

// The recording dates of at most `count` of the files, spread evenly over
// the list: each file's probed date, else its modification date; a file
// with neither gives none. Count is above 0.
std::vector<Date> sampleDates(Studio& studio, const std::vector<std::filesystem::path>& files, std::size_t count);

// At most four folder names above the location (the location itself when it
// is a folder), innermost first, stopping at its volume's mount, the home
// folder and the folders that hold drives and homes (/media, /run/media,
// /mnt, /home, /Volumes, /Users).
std::vector<std::string> enclosingFolderNames(const std::vector<MountedVolume>& volumes,
                                              const std::optional<std::filesystem::path>& location);

} // namespace tarnix
