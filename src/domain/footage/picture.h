#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tarnix {

// An 8-bit grey picture, one byte a pixel, rows from the top.
struct GrayPicture {
    std::vector<std::uint8_t> bytes;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// A picture in memory: width x height pixels of 4 bytes (red, green, blue
// and a fourth byte that nothing treats as transparency), rows from the
// top. Decoded frames are drawn into these bytes at once, so every
// operation here works on bytes alone, on any thread.
class Picture {
public:
    // Throws std::invalid_argument when the byte count is not
    // width x height x 4: every operation indexes the bytes by the size.
    Picture(std::int64_t width, std::int64_t height, std::vector<std::uint8_t> rgba);
    // Every pixel (red, green, blue, 255).
    Picture(std::int64_t width, std::int64_t height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    std::int64_t width() const { return width_; }
    std::int64_t height() const { return height_; }
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }

    // The part inside the rectangle (from the top-left corner); nothing
    // when the rectangle misses the picture.
    std::optional<Picture> cropped(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) const;
    // Scaled down so its longer side is at most maxSide; never enlarged.
    Picture fitted(std::int64_t maxSide) const;
    // Exactly this size, through the cubic resampling.
    Picture resized(std::int64_t width, std::int64_t height) const;
    // BT.601 luma at the given width, the height keeping the aspect.
    GrayPicture gray(std::int64_t width) const;

private:
    std::int64_t width_;
    std::int64_t height_;
    std::vector<std::uint8_t> rgba_;
};

// The separable cubic resampling of RGBA bytes.
struct Resample {
    // One output sample: the first source sample it reads and the weights
    // of that and the following samples.
    struct Contribution {
        std::int64_t first = 0;
        std::vector<double> weights;
    };

    // Catmull-Rom weights (a = -0.5), widened by the scale when shrinking so
    // that every source sample contributes.
    static std::vector<Contribution> weights(std::int64_t inCount, std::int64_t outCount);
    static std::vector<std::uint8_t> rgba(const std::vector<std::uint8_t>& bytes, std::int64_t width,
                                          std::int64_t height, std::int64_t toWidth, std::int64_t toHeight);
};

} // namespace tarnix
