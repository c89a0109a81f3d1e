#pragma once

#include <cstdint>

namespace tarnix {

// Work done since launch, kept by the studio service for diagnostics;
// nothing depends on the counts.
struct WorkCounters {
    std::int64_t indexBuilds = 0;
    std::int64_t folds = 0;
    std::int64_t queryEncodes = 0;
    // Clips the drive listing asked whether they still need their drive.
    std::int64_t proxyChecks = 0;

    bool operator==(const WorkCounters&) const = default;
};

} // namespace tarnix
