#include "domain/base/duration.h"

#include <cstdint>

namespace tarnix {

double seconds(std::chrono::nanoseconds elapsed) {
    // Whole seconds and the rest in attoseconds are converted apart and then
    // summed: the one order in which every timing value is computed, so equal
    // durations give equal doubles everywhere.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const std::int64_t attoseconds = (elapsed - whole).count() * 1'000'000'000;
    return static_cast<double>(whole.count()) + static_cast<double>(attoseconds) / 1e18;
}

double milliseconds(std::chrono::nanoseconds elapsed) { return seconds(elapsed) * 1000; }

} // namespace tarnix
