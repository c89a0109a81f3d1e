#pragma once

#include <cstdint>
#include <vector>

#include "core/footage/media_walk.h"

namespace tarnix {

class Studio;

// Points clips whose files cannot be read at copies among the found files:
// a copy has the clip's file name and byte size. One undo step, "Use This
// Drive". Answers how many clips now point at a found file; fails with the
// store's error, leaving the relinks made before it without an undo step.
std::int64_t relinkOfflineMatches(Studio& studio, const std::vector<FoundFile>& files);

} // namespace tarnix
