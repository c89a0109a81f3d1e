/*
 * Measures brightness and sharpness on a small gray copy of the frame; the reading analyzer starts
 * from that basic result and adds its reader's text. The face fields keep their defaults.
 */
#include "media/frame_analyzer.h"

#include <cstdlib>

namespace tarnix {

LumaAndSharpness measureLumaAndSharpness(const Picture& picture) {
    const GrayPicture gray = picture.gray(192);
    const std::int64_t w = gray.width, h = gray.height;
    std::int64_t total = 0;
    for (std::uint8_t byte : gray.bytes) total += byte;
    LumaAndSharpness measure;
    measure.luma = static_cast<double>(total) / (static_cast<double>(w * h) * 255);
    // The filter needs a neighbour on every side, so a smaller picture keeps a sharpness of 0.
    if (w < 3 || h < 3) return measure;
    const auto at = [&](std::int64_t row, std::int64_t column) {
        return static_cast<std::int64_t>(gray.bytes[static_cast<std::size_t>(row * w + column)]);
    };
    // Sums over inner pixels only. One white pixel in the middle of a black 3 by 3 picture gives 4
    // * 255 = 1020, and divided by 1 * 255 a sharpness of 4, the highest possible.
    std::int64_t laplacian = 0;
    for (std::int64_t r = 1; r < h - 1; ++r)
        for (std::int64_t c = 1; c < w - 1; ++c)
            laplacian += std::llabs(4 * at(r, c) - at(r, c - 1) - at(r, c + 1) - at(r - 1, c) - at(r + 1, c));
    measure.sharpness = static_cast<double>(laplacian) / (static_cast<double>((w - 2) * (h - 2)) * 255);
    return measure;
}

FrameFeatures BasicFrameAnalyzer::analyze(const Picture& picture) const {
    const LumaAndSharpness measure = measureLumaAndSharpness(picture);
    FrameFeatures features;
    features.luma = measure.luma;
    features.sharpness = measure.sharpness;
    return features;
}

FrameFeatures ReadingFrameAnalyzer::analyze(const Picture& picture) const {
    FrameFeatures features = BasicFrameAnalyzer().analyze(picture);
    features.text = reader_->readText(picture);
    return features;
}

} // namespace tarnix
