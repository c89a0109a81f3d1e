/*
 * Adds vectors by dropping the longer one's tail, so an empty operand gives an empty sum.
 */
#include "core/search/rank_inputs.h"

#include <algorithm>

namespace tarnix {

std::vector<float> vectorSum(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> sum(std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] = a[i] + b[i];
    return sum;
}

} // namespace tarnix
