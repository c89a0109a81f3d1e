#pragma once

#include <cstdint>
#include <vector>

#include "domain/coverage/moment_coverage.h"

namespace tarnix::testing {

// The raw ids of a row's picks, in pick order.
inline std::vector<std::int64_t> pickedShots(const MomentCoverage& row) {
    std::vector<std::int64_t> shots;
    for (const MomentPick& pick : row.picks) shots.push_back(pick.shot.id.raw);
    return shots;
}

} // namespace tarnix::testing
