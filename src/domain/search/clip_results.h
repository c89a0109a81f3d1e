#pragma once

#include <vector>

#include "domain/search/shot_result.h"

namespace tarnix {

// Search results folded one per clip, for the clips result unit.
struct ClipResults {
    ClipResults() = delete;

    // One result per clip, in the order the clips first appear. Each is the
    // clip's first (best-ranked) result with its moments set to its own hit
    // time, then the hit times of the clip's other results in ascending order.
    static std::vector<ShotResult> collapse(const std::vector<ShotResult>& results);
};

} // namespace tarnix
