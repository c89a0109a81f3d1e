#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarnix {

// How faces are matched to people and grouped for naming.
struct FaceOptions {
    // Similarity to a person's prototype a face must exceed to be given to
    // that person; also what a carried name must reach to stay.
    float assignThreshold = 0.68f;
    // Similarity to a cluster's centroid a free face must exceed to join it.
    float clusterThreshold = 0.72f;
    std::int64_t minimumCluster = 3;
    std::int64_t clusterLimit = 6000;

    // The defaults for the face analyzer of that name (none: no analyzer).
    static FaceOptions defaults(const std::optional<std::string>& analyzer);

    bool operator==(const FaceOptions&) const = default;
};

} // namespace tarnix
