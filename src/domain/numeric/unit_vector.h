#pragma once

#include <cstddef>
#include <vector>

namespace tarnix {

// The dot product over the elements both vectors have.
float dot(const std::vector<float>& a, const std::vector<float>& b);
// The dot product of count elements from each.
float dot(const float* a, const float* b, std::size_t count);

// Scaling a vector to a length follows one of two rules for a vector with no
// length, and each caller names the one it keeps:
// - kept as it was: scaleToLength, normalizeToUnitLength and unitLength leave
//   a vector whose squares do not sum above 0 (all zeros, or not a number)
//   unchanged, and the first two answer false for it;
// - floored: l2Normalized divides by the length, or by 1e-6 when that is
//   shorter, so a zero vector stays zero and one of noise stays small rather
//   than being blown up to a direction.
bool scaleToLength(std::vector<float>& vector, float length);
bool scaleToLength(std::vector<double>& vector, double length);
bool normalizeToUnitLength(std::vector<float>& vector);
std::vector<float> unitLength(std::vector<float> vector);
std::vector<float> l2Normalized(std::vector<float> vector);

} // namespace tarnix
