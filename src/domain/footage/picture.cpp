/*
 * Holds RGBA pictures and crops, scales and greys them on the CPU. Scaling from fitted and gray
 * goes through resized, which hands the bytes to Resample; that computes weights for each axis
 * once, then filters across and down. The operations return new pictures and leave their source as
 * it was. They index the bytes by width and height, which is why the constructors check the size
 * first.
 */
#include "domain/footage/picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace tarnix {

namespace {

std::size_t index(std::int64_t value) { return static_cast<std::size_t>(value); }

// The filter's weight at distance t, which must not be negative. It is 1 at 0 and 0 at 1 and from
// 2 on, and dips below zero between 1 and 2: 0.5 gives 0.5625, 1.5 gives -0.0625.
double cubic(double t) {
    if (t < 1) return 1.5 * t * t * t - 2.5 * t * t + 1;
    if (t < 2) return -0.5 * (t * t * t - 5 * t * t + 8 * t - 4);
    return 0;
}

} // namespace

Picture::Picture(std::int64_t width, std::int64_t height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
    // The signs are tested before index() turns them unsigned. The test reads the member rgba_, as
    // the parameter has already been moved from.
    if (width < 0 || height < 0 || rgba_.size() != index(width) * index(height) * 4)
        throw std::invalid_argument("picture bytes do not match its size");
}

Picture::Picture(std::int64_t width, std::int64_t height, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
    : width_(width), height_(height) {
    if (width < 0 || height < 0) throw std::invalid_argument("picture size is negative");
    const std::size_t pixels = index(width) * index(height);
    rgba_.reserve(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) rgba_.insert(rgba_.end(), {red, green, blue, 255});
}

std::optional<Picture> Picture::cropped(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) const {
    // Clamps the rectangle to the picture: x = -10 with width 30 keeps columns 0 to 19, so the
    // result can be smaller than asked for.
    const std::int64_t x0 = std::max<std::int64_t>(x, 0), x1 = std::min(x + width, width_);
    const std::int64_t y0 = std::max<std::int64_t>(y, 0), y1 = std::min(y + height, height_);
    if (!(x0 < x1 && y0 < y1)) return std::nullopt;
    const std::size_t rowBytes = index(x1 - x0) * 4;
    std::vector<std::uint8_t> bytes(rowBytes * index(y1 - y0));
    for (std::int64_t r = 0; r < y1 - y0; ++r) {
        const auto source =
            rgba_.begin() + static_cast<std::ptrdiff_t>((index(y0 + r) * index(width_) + index(x0)) * 4);
        std::copy(source, source + static_cast<std::ptrdiff_t>(rowBytes),
                  bytes.begin() + static_cast<std::ptrdiff_t>(index(r) * rowBytes));
    }
    return Picture(x1 - x0, y1 - y0, std::move(bytes));
}

Picture Picture::fitted(std::int64_t maxSide) const {
    const std::int64_t longest = std::max(width_, height_);
    // A limit of zero or less means no limit, and returns a plain copy.
    if (maxSide <= 0 || maxSide >= longest) return *this;
    const double s = static_cast<double>(maxSide) / static_cast<double>(longest);
    // Rounds each side but keeps at least one pixel. With maxSide 768, 1920x1080 has s = 0.4 and
    // becomes 768x432, while the short side of 4000x1 would round to 0 and is held at 1.
    const auto side = [s](std::int64_t length) {
        return std::max<std::int64_t>(static_cast<std::int64_t>(std::round(s * static_cast<double>(length))), 1);
    };
    return resized(side(width_), side(height_));
}

Picture Picture::resized(std::int64_t width, std::int64_t height) const {
    // An unchanged size skips the filter, which would give back the same bytes: at scale 1 each
    // sample weighs 1 and its neighbours 0.
    if (width == width_ && height == height_) return *this;
    return Picture(width, height, Resample::rgba(rgba_, width_, height_, width, height));
}

// Resizes first, then converts, so only the small picture's pixels are weighed. The height is
// truncated, not rounded: 1920x1080 at width 100 gives 56.25, hence 56 rows.
GrayPicture Picture::gray(std::int64_t width) const {
    const double scaled = static_cast<double>(width) * static_cast<double>(height_) /
                          static_cast<double>(std::max<std::int64_t>(width_, 1));
    const std::int64_t height = std::max<std::int64_t>(static_cast<std::int64_t>(scaled), 1);
    const Picture small = resized(width, height);
    GrayPicture out{std::vector<std::uint8_t>(index(width) * index(height)), width, height};
    for (std::size_t i = 0; i < out.bytes.size(); ++i) {
        const int r = small.rgba_[4 * i], g = small.rgba_[4 * i + 1], b = small.rgba_[4 * i + 2];
        // Integer luma: the factors add up to 1000 and the 500 rounds to nearest, so white stays
        // 255 and the result fits a byte.
        out.bytes[i] = static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
    }
    return out;
}

std::vector<Resample::Contribution> Resample::weights(std::int64_t inCount, std::int64_t outCount) {
    // Source samples per output sample. Above 1 the filter is stretched by it; when enlarging it
    // keeps its radius of 2.
    const double scale = static_cast<double>(inCount) / static_cast<double>(outCount);
    const double stretch = std::max(scale, 1.0);
    const double radius = scale >= 1 ? 2 * scale : 2;
    std::vector<Contribution> contributions;
    contributions.reserve(index(std::max<std::int64_t>(outCount, 0)));
    for (std::int64_t j = 0; j < outCount; ++j) {
        // Pixel centres lie at half positions. Going from 4 samples to 2, scale is 2 and radius 4,
        // so output 0 is centred on 1 and reads samples 0 to 3 at distances 0.25, 0.25, 0.75 and
        // 1.25.
        const double centre = scale * (static_cast<double>(j) + 0.5);
        const auto first = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(centre - radius)), 0);
        const auto end = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(centre + radius)), inCount);
        Contribution contribution{first, {}};
        double sum = 0;
        for (std::int64_t k = first; k < end; ++k) {
            const double weight = cubic(std::abs((static_cast<double>(k) + 0.5 - centre) / stretch));
            contribution.weights.push_back(weight);
            sum += weight;
        }
        // Makes the weights add up to 1, which keeps brightness even where the window is cut off
        // at an edge or the filter was stretched.
        if (sum != 0)
            for (double& weight : contribution.weights) weight /= sum;
        contributions.push_back(std::move(contribution));
    }
    return contributions;
}

std::vector<std::uint8_t> Resample::rgba(const std::vector<std::uint8_t>& bytes, std::int64_t width,
                                         std::int64_t height, std::int64_t toWidth, std::int64_t toHeight) {
    const std::vector<Contribution> cols = weights(width, toWidth);
    const std::vector<Contribution> rows = weights(height, toHeight);

    // Horizontal first, into floats, so the second pass reads whole rows.
    std::vector<float> across(index(toWidth) * index(height) * 4);
    // Only the width changes in this pass, so it runs over all source rows. Values stay unrounded
    // and may leave 0 to 255 until the second pass ends.
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* source = bytes.data() + index(y) * index(width) * 4;
        float* target = across.data() + index(y) * index(toWidth) * 4;
        for (std::int64_t x = 0; x < toWidth; ++x) {
            const Contribution& c = cols[index(x)];
            double sum[4] = {0, 0, 0, 0};
            const std::uint8_t* pixel = source + index(c.first) * 4;
            for (double weight : c.weights) {
                for (int channel = 0; channel < 4; ++channel) sum[channel] += weight * pixel[channel];
                pixel += 4;
            }
            for (int channel = 0; channel < 4; ++channel)
                target[index(x) * 4 + index(channel)] = static_cast<float>(sum[channel]);
        }
    }

    const std::size_t rowFloats = index(toWidth) * 4;
    std::vector<std::uint8_t> out(index(toWidth) * index(toHeight) * 4);
    std::vector<double> sum(rowFloats);
    for (std::int64_t y = 0; y < toHeight; ++y) {
        // One set of weights serves the whole output row, which is summed from entire intermediate
        // rows.
        const Contribution& c = rows[index(y)];
        std::fill(sum.begin(), sum.end(), 0.0);
        for (std::size_t i = 0; i < c.weights.size(); ++i) {
            const float* row = across.data() + (index(c.first) + i) * rowFloats;
            const double weight = c.weights[i];
            for (std::size_t k = 0; k < rowFloats; ++k) sum[k] += weight * row[k];
        }
        std::uint8_t* target = out.data() + index(y) * rowFloats;
        // The negative weights can overshoot near sharp edges, so values are clamped before the
        // cast, which is undefined for a double outside the byte's range.
        for (std::size_t k = 0; k < rowFloats; ++k)
            target[k] = static_cast<std::uint8_t>(std::clamp(std::round(sum[k]), 0.0, 255.0));
    }
    return out;
}

} // namespace tarnix
