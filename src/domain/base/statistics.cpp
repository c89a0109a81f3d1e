/*
 * Sorts its own copy of the values, so the caller's order stays, and picks or averages the middle.
 */
#include "domain/base/statistics.h"

#include <algorithm>

namespace tarnix {

std::optional<double> median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace tarnix
