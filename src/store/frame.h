#pragma once

#include <cstdint>
#include <vector>

namespace tarnix {

// One sampled frame crop of a clip and its vector, as the frame store keeps
// it. Only crops 0 to 255 survive storage.
struct Frame {
    double time = 0; // seconds from the clip start
    std::int64_t crop = 1; // 1 is the centre crop
    std::vector<float> embedding; // 768 values

    bool operator==(const Frame&) const = default;
};

} // namespace tarnix
