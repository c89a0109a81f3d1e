#pragma once

#include <vector>

#include "domain/search/shot_result.h"

namespace tarnix::testing {

// The shots of search results, in result order.
inline std::vector<ShotID> shotsOf(const std::vector<ShotResult>& results) {
    std::vector<ShotID> shots;
    for (const ShotResult& result : results) shots.push_back(result.shot.id);
    return shots;
}

} // namespace tarnix::testing
