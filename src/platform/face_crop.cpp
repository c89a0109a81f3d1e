/*
 * Resamples a square crop out of a picture through a similarity transform, and sums up a crop as a
 * vector of gradient orientations. The warp walks the crop's pixels and looks each one up in the
 * source, so it needs the transform from crop to source; inverted() supplies that direction to a
 * caller who holds the other. No state is kept between calls.
 */
#include "platform/face_crop.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace tarnix {

Picture warpedCrop(const Picture& source, std::int64_t side, const SimilarityTransform& cropToSource) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side * side * 4), 0);
    const std::vector<std::uint8_t>& from = source.rgba();
    const std::int64_t width = source.width(), height = source.height();
    // Neighbours outside the source count as black, so a sample across the border fades out
    // instead of repeating the edge.
    const auto pixel = [&](std::int64_t x, std::int64_t y, std::size_t c) -> double {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return from[static_cast<std::size_t>((y * width + x) * 4) + c];
    };
    for (std::int64_t v = 0; v < side; ++v)
        for (std::int64_t u = 0; u < side; ++u) {
            // Pixel centres lie at halves. Under the identity, u = 3 maps to 3.5 and back to x = 3
            // with fx = 0, which copies the pixel unblended.
            const Point at = cropToSource.apply({static_cast<double>(u) + 0.5, static_cast<double>(v) + 0.5});
            const double x = at.x - 0.5, y = at.y - 0.5;
            // Rounds down, not towards zero: x = -0.25 gives x0 = -1 and fx = 0.75, a blend of
            // outside and column 0.
            const auto x0 = static_cast<std::int64_t>(std::floor(x)), y0 = static_cast<std::int64_t>(std::floor(y));
            const double fx = x - static_cast<double>(x0), fy = y - static_cast<double>(y0);
            std::uint8_t* out = &rgba[static_cast<std::size_t>((v * side + u) * 4)];
            for (std::size_t c = 0; c < 3; ++c) {
                const double value = (1 - fy) * ((1 - fx) * pixel(x0, y0, c) + fx * pixel(x0 + 1, y0, c)) +
                                     fy * ((1 - fx) * pixel(x0, y0 + 1, c) + fx * pixel(x0 + 1, y0 + 1, c));
                out[c] = static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
            }
            out[3] = 255;
        }
    return Picture(side, side, std::move(rgba));
}

std::optional<SimilarityTransform> inverted(const SimilarityTransform& t) {
    const double norm = t.a * t.a + t.b * t.b;
    // Written as a negation so that a NaN scale also gives nothing.
    if (!(norm > 0)) return std::nullopt;
    // Dividing by the squared scale inverts turn and scale together: a = 2, b = 0 with offset (10,
    // 4) gives a = 0.5 with offset (-5, -2).
    const double a = t.a / norm, b = -t.b / norm;
    return SimilarityTransform{a, b, -(a * t.tx - b * t.ty), -(b * t.tx + a * t.ty)};
}

std::vector<float> cropDescriptor(const Picture& crop) {
    constexpr std::int64_t side = 64, cell = 8, cells = side / cell, bins = 8;
    const GrayPicture gray = crop.resized(side, side).gray(side);
    const auto at = [&](std::int64_t x, std::int64_t y) {
        x = std::clamp<std::int64_t>(x, 0, side - 1);
        y = std::clamp<std::int64_t>(y, 0, side - 1);
        return static_cast<double>(gray.bytes[static_cast<std::size_t>(y * side + x)]);
    };
    std::vector<float> descriptor(static_cast<std::size_t>(cells * cells * bins), 0);
    for (std::int64_t y = 0; y < side; ++y)
        for (std::int64_t x = 0; x < side; ++x) {
            const double dx = at(x + 1, y) - at(x - 1, y), dy = at(x, y + 1) - at(x, y - 1);
            double angle = std::atan2(dy, dx);
            // Folds the half circle below zero onto the one above: straight up and straight down
            // both become 90 degrees, bin 4.
            if (angle < 0) angle += std::numbers::pi;
            // An angle of exactly pi would give bin 8, one past the cell's last.
            const auto bin =
                std::min<std::int64_t>(static_cast<std::int64_t>(angle / std::numbers::pi * bins), bins - 1);
            // Cells run row by row, eight bins each: pixel (20, 9) lies in cell 2 of row 1, so its
            // bins start at (8 + 2) * 8 = 80.
            descriptor[static_cast<std::size_t>(((y / cell) * cells + x / cell) * bins + bin)] +=
                static_cast<float>(std::hypot(dx, dy));
        }
    double mean = 0;
    for (float value : descriptor) mean += value;
    mean /= static_cast<double>(descriptor.size());
    for (float& value : descriptor) value -= static_cast<float>(mean);
    return descriptor;
}

} // namespace tarnix
