#pragma once

#include <cstdint>

namespace tarnix {

// Work done since launch, kept by the studio service for diagnostics;
// nothing depends on the counts.
struct WorkCounters {
    std::int64_t indexBuilds = 0;
    std::int64_t folds = 0;
    std::int64_t queryEncodes = 0;
    // Nothing raises it yet; it stays in the record the reports read.
    std::int64_t proxyChecks = 0;

    bool operator==(const WorkCounters&) const = default;
};

} // namespace tarnix
