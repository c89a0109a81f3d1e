#pragma once

#include <vector>

namespace tarnix {

// Divides every value by the vector's length, the squares summed in 32-bit
// floats; false, and the vector unchanged, when that sum is not above 0.
bool normalizeToUnitLength(std::vector<float>& vector);

} // namespace tarnix
