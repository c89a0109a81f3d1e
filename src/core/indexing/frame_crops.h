#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <utility>
#include <vector>

#include "core/indexing/inference_queue.h"
#include "domain/footage/picture.h"
#include "media/media_source.h"

namespace tarnix {

// The square crops a frame is embedded as, along its long side: 0 the start
// (left or top), 1 the centre, 2 the end (right or bottom). A square picture
// has only the centre crop, itself.
std::optional<Picture> squareCrop(const Picture& picture, std::int64_t code);

// One crop's vector on its way from the inference queue.
struct CropVector {
    std::int64_t crop = 1;
    std::future<std::vector<float>> vector;
};

// Hands the crop to the queue without waiting; nothing when the frame has
// no such crop. A failed embedding surfaces only when the vector is read.
std::optional<CropVector> cropTask(std::int64_t code, const Picture& picture, InferenceQueue& queue);

// A sampled frame whose vectors are still being computed.
struct PendingFrame {
    SampledFrame frame;
    // The frame's time on the sampling grid, which checkpoints are cut on.
    double mark = 0;
    std::vector<CropVector> crops;
    std::optional<std::future<std::vector<float>>> rerank;
};

} // namespace tarnix
