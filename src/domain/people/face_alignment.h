#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/people/similarity_transform.h"

namespace tarnix {

// Where the five landmarks of a face land in the picture the face
// embedding model takes.
struct FaceAlignment {
    static constexpr std::int64_t side = 112;

    // Pixels of the side x side picture, origin top-left, y down: the eye on
    // the picture's left, the eye on its right, the tip of the nose, the
    // mouth corner on the left, the mouth corner on the right.
    static constexpr std::array<Point, 5> templatePoints{{
        {38.2946, 51.6963},
        {73.5318, 51.5014},
        {56.0252, 71.7366},
        {41.5493, 92.3655},
        {70.7299, 92.2041},
    }};

    // The fit of detected landmarks, given in the template's order, onto the
    // template points.
    static std::optional<SimilarityTransform> similarity(const std::vector<Point>& landmarks,
                                                         const std::vector<Point>& templatePoints);
};

} // namespace tarnix
