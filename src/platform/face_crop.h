#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/footage/picture.h"
#include "domain/people/similarity_transform.h"

namespace tarnix {

// The side x side picture whose pixel centre (u + 0.5, v + 0.5) shows the
// source picture at cropToSource of that point, sampled bilinearly; black
// outside the source.
Picture warpedCrop(const Picture& source, std::int64_t side, const SimilarityTransform& cropToSource);

// The transform that undoes a similarity transform; nothing when it has no
// scale.
std::optional<SimilarityTransform> inverted(const SimilarityTransform& transform);

// Our own descriptor of a face crop until a face model is present: the
// crop's grey levels at 64 x 64 in 8 x 8 cells, each cell's gradient
// orientations in 8 unsigned bins weighted by magnitude (512 numbers), with
// the mean taken out. Not of unit length; nothing of a flat crop survives.
std::vector<float> cropDescriptor(const Picture& crop);

} // namespace tarnix
