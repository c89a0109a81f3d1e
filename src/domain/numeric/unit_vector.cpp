/*
 * Rescales vectors to a chosen length and takes their dot products through BLAS. The functions
 * that leave a vector without length alone share one template for float and double, while the one
 * that floors the length has its own loop.
 */
#include "domain/numeric/unit_vector.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>

#include <cblas.h>

namespace tarnix {

namespace {

template <class T>
bool scaled(std::vector<T>& vector, T length) {
    T squares = 0;
    for (T value : vector) squares += value * value;
    // The negated test also catches a NaN sum, for which squares <= 0 would be false; nothing has
    // been written yet at this point.
    if (!(squares > 0)) return false;
    // For {3, 4} and length 10 the squares sum to 25, so the scale is 2 and the result {6, 8}.
    const T scale = length / std::sqrt(squares);
    for (T& value : vector) value *= scale;
    return true;
}

} // namespace

float dot(const std::vector<float>& a, const std::vector<float>& b) {
    return dot(a.data(), b.data(), std::min(a.size(), b.size()));
}

float dot(const float* a, const float* b, std::size_t count) {
    // BLAS takes 32-bit counts; vectors here are embeddings, far below that.
    assert(count <= INT_MAX);
    return cblas_sdot(static_cast<int>(count), a, 1, b, 1);
}

bool scaleToLength(std::vector<float>& vector, float length) { return scaled(vector, length); }

bool scaleToLength(std::vector<double>& vector, double length) { return scaled(vector, length); }

bool normalizeToUnitLength(std::vector<float>& vector) { return scaled(vector, 1.0f); }

std::vector<float> unitLength(std::vector<float> vector) {
    normalizeToUnitLength(vector);
    return vector;
}

std::vector<float> l2Normalized(std::vector<float> vector) {
    float squares = 0;
    for (float value : vector) squares += value * value;
    // A vector of length 1e-7 is divided by 1e-6 and comes out with length 0.1, not 1.
    const float length = std::max(std::sqrt(squares), 1e-6f);
    for (float& value : vector) value /= length;
    return vector;
}

} // namespace tarnix
