#pragma once

#include <filesystem>
#include <utility>
#include <vector>

#include "domain/base/id.h"

namespace tarnix {

class Studio;

// Run whenever drives are mounted or unmounted: the clip paths of every
// known drive now mounted at another place follow it, then every clip whose
// file is there and has no volume yet gets one. Never fails; a store error
// skips the drive or clip at hand.
void followMovedDrives(Studio& studio);

// Records the volume of each clip file, one volume row per mount however
// many clips lie there. A volume met at a new mount has its clip paths
// moved along. Never fails.
void recordVolumes(Studio& studio, const std::vector<std::pair<ClipID, std::filesystem::path>>& clips);

} // namespace tarnix
