/*
 * Cuts a frame into square crops and queues each for embedding, handing back a future so that the
 * caller can go on meanwhile.
 */
#include "core/indexing/frame_crops.h"

#include <algorithm>

namespace tarnix {

std::optional<Picture> squareCrop(const Picture& picture, std::int64_t code) {
    const std::int64_t width = picture.width(), height = picture.height();
    if (width == height) return code == 1 ? std::optional<Picture>(picture) : std::nullopt;
    const std::int64_t longSide = std::max(width, height), shortSide = std::min(width, height);
    // For 1920 by 1080 the offsets are 0, 420 and 840. Codes other than 0 and 1 count as the end.
    const std::int64_t offset = code == 0 ? 0 : code == 1 ? (longSide - shortSide) / 2 : longSide - shortSide;
    return width > height ? picture.cropped(offset, 0, shortSide, shortSide)
                          : picture.cropped(0, offset, shortSide, shortSide);
}

std::optional<CropVector> cropTask(std::int64_t code, const Picture& picture, InferenceQueue& queue) {
    std::optional<Picture> crop = squareCrop(picture, code);
    if (!crop) return std::nullopt;
    return CropVector{code, queue.embed(std::move(*crop))};
}

} // namespace tarnix
