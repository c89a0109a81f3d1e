#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace tarnix::testing {

// A unit vector along one axis.
inline std::vector<float> axis(std::size_t at, std::size_t dimension = 8) {
    std::vector<float> vector(dimension, 0.0f);
    vector[at] = 1;
    return vector;
}

// A unit vector at similarity 0.9 to every other one made on the same base.
inline std::vector<float> near(std::size_t base, std::size_t own, std::size_t dimension = 8) {
    std::vector<float> vector(dimension, 0.0f);
    vector[base] = std::sqrt(0.9f);
    vector[own] = std::sqrt(0.1f);
    return vector;
}

} // namespace tarnix::testing
