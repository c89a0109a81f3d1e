/*
 * Scales a vector in place to length 1: {3, 4} sums to 25 and becomes {0.6, 0.8}.
 */
#include "platform/unit_vector.h"

#include <cmath>

namespace tarnix {

bool normalizeToUnitLength(std::vector<float>& vector) {
    float sum = 0;
    for (float value : vector) sum += value * value;
    // Negated so that a NaN sum, which compares false, is refused too.
    if (!(sum > 0)) return false;
    const float length = std::sqrt(sum);
    for (float& value : vector) value /= length;
    return true;
}

} // namespace tarnix
