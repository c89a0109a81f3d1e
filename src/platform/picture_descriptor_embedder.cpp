/*
 * Turns a picture into 768 numbers that can be compared without a trained model. The centre square
 * is shrunk to 64 by 64 pixels, and one pass over them fills seven tables of colour, grey level
 * and edges. Each table is then brought to unit length and joined to the descriptor in a fixed
 * order, and the whole is normalized again. Nothing is kept between calls.
 */
#include "platform/picture_descriptor_embedder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "domain/numeric/unit_vector.h"
#include "media/embed/embedder_error.h"

namespace tarnix {

namespace {

// The cell arithmetic below relies on 64: the divisors 8, 16 and 4 give grids of 8, 4 and 16 cells
// a side. Another side needs new divisors and a new cellPixels.
constexpr std::int64_t side = 64;

// One part of the descriptor, brought to unit length so that every part
// weighs the same; layout parts lose their mean first, so that they compare
// the arrangement of a picture rather than its overall level.
void appendPart(std::vector<float> part, bool centred, std::vector<float>& descriptor) {
    // The mean must go before the scaling, as subtracting it afterwards would change the length
    // again. For example {1, 3} becomes {-1, 1} and then about {-0.71, 0.71}.
    if (centred) {
        float mean = 0;
        for (float value : part) mean += value;
        mean /= static_cast<float>(part.size());
        for (float& value : part) value -= mean;
    }
    normalizeToUnitLength(part);
    descriptor.insert(descriptor.end(), part.begin(), part.end());
}

} // namespace

std::vector<float> PictureDescriptorEmbedder::embedPicture(const Picture& picture) const {
    if (picture.width() < 1 || picture.height() < 1) throw EmbedderError::badOutput("picture has no pixels");
    // A 1920 by 1080 picture gives a square of 1080 that starts at x = 420, y = 0.
    const std::int64_t square = std::min(picture.width(), picture.height());
    // The square lies inside the picture, so the crop exists.
    const Picture centre =
        picture.cropped((picture.width() - square) / 2, (picture.height() - square) / 2, square, square)
            ->resized(side, side);
    const std::vector<std::uint8_t>& rgba = centre.rgba();
    // Coordinates are clamped because the gradient asks for neighbours outside the square: x = -1
    // reads column 0 and x = 64 reads column 63.
    const auto channel = [&](std::int64_t x, std::int64_t y, std::size_t c) {
        x = std::clamp<std::int64_t>(x, 0, side - 1);
        y = std::clamp<std::int64_t>(y, 0, side - 1);
        return static_cast<float>(rgba[static_cast<std::size_t>((y * side + x) * 4) + c]) / 255.0f;
    };
    const auto luma = [&](std::int64_t x, std::int64_t y) {
        return 0.299f * channel(x, y, 0) + 0.587f * channel(x, y, 1) + 0.114f * channel(x, y, 2);
    };

    std::vector<float> colourLayout(8 * 8 * 3, 0), thumbnail(16 * 16, 0), colourHistogram(64, 0),
        orientations(4 * 4 * 8, 0), edgeLayout(8 * 8, 0), colourSpread(4 * 4 * 3, 0), lumaHistogram(16, 0);
    std::vector<float> cellSums(4 * 4 * 3, 0), cellSquares(4 * 4 * 3, 0);
    for (std::int64_t y = 0; y < side; ++y)
        for (std::int64_t x = 0; x < side; ++x) {
            // The pixel x = 37, y = 20 falls in cell8 2 * 8 + 4 = 20 and cell4 1 * 4 + 2 = 6.
            const auto cell8 = static_cast<std::size_t>((y / 8) * 8 + x / 8),
                       cell4 = static_cast<std::size_t>((y / 16) * 4 + x / 16);
            std::size_t bin = 0;
            for (std::size_t c = 0; c < 3; ++c) {
                const float value = channel(x, y, c);
                colourLayout[cell8 * 3 + c] += value;
                cellSums[cell4 * 3 + c] += value;
                cellSquares[cell4 * 3 + c] += value * value;
                // The bin is a three-digit number in base 4, red first. Red 255, green 128 and
                // blue 0 give the digits 3, 2 and 0, so bin 56; the cap keeps a full 1.0 from
                // becoming digit 4.
                bin = bin * 4 + std::min<std::size_t>(static_cast<std::size_t>(value * 4), 3);
            }
            colourHistogram[bin] += 1;
            const float grey = luma(x, y);
            thumbnail[static_cast<std::size_t>((y / 4) * 16 + x / 4)] += grey;
            lumaHistogram[std::min<std::size_t>(static_cast<std::size_t>(grey * 16), 15)] += 1;
            const float dx = luma(x + 1, y) - luma(x - 1, y), dy = luma(x, y + 1) - luma(x, y - 1);
            const float magnitude = std::hypot(dx, dy);
            double angle = std::atan2(dy, dx);
            // A negative angle is moved up by half a circle: -1 becomes about 2.14, which is
            // orientation 5. The cap below keeps an angle of pi out of a ninth bin.
            if (angle < 0) angle += std::numbers::pi;
            const auto orientation = std::min<std::size_t>(static_cast<std::size_t>(angle / std::numbers::pi * 8), 7);
            orientations[cell4 * 8 + orientation] += magnitude;
            edgeLayout[cell8] += magnitude;
        }
    constexpr float cellPixels = 16 * 16;
    for (std::size_t i = 0; i < colourSpread.size(); ++i) {
        const float mean = cellSums[i] / cellPixels;
        // The standard deviation of a channel in its cell: half zeros and half ones give 0.5 -
        // 0.25 = 0.25, so 0.5. Rounding can push the variance of an even cell just below zero,
        // where the root would be NaN.
        colourSpread[i] = std::sqrt(std::max(cellSquares[i] / cellPixels - mean * mean, 0.0f));
    }

    std::vector<float> descriptor;
    // 192 + 256 + 64 + 128 + 64 + 48 + 16 = 768, which must stay equal to dimension(). Vectors are
    // comparable only while the order of the parts stays the same.
    descriptor.reserve(768);
    appendPart(std::move(colourLayout), true, descriptor);
    appendPart(std::move(thumbnail), true, descriptor);
    appendPart(std::move(colourHistogram), false, descriptor);
    appendPart(std::move(orientations), false, descriptor);
    appendPart(std::move(edgeLayout), true, descriptor);
    appendPart(std::move(colourSpread), false, descriptor);
    appendPart(std::move(lumaHistogram), false, descriptor);
    normalizeToUnitLength(descriptor);
    return descriptor;
}

std::vector<float> PictureDescriptorEmbedder::embedText(std::string_view) const { return std::vector<float>(768, 0); }

} // namespace tarnix
