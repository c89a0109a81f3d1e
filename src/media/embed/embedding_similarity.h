#pragma once

#include <vector>

namespace tarnix {

// The dot product of two vectors, summed in 32-bit floats; -1 when either is
// empty or their lengths differ.
float embeddingSimilarity(const std::vector<float>& a, const std::vector<float>& b);

} // namespace tarnix
