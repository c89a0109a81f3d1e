#pragma once

#include <string>
#include <vector>

#include "store/faces.h"

namespace tarnix {

// The current face model's faces with their embeddings, kept between people
// sweeps so that a sweep reads only who the faces belong to; read afresh
// when the faces themselves change.
struct FaceCache {
    std::string model;
    std::string stamp;
    std::vector<StoredFace> faces;
};

} // namespace tarnix
