#include "app/kit/picture_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tarnix {

QImage imageOf(const Picture& picture) {
    QImage image(int(picture.width()), int(picture.height()), QImage::Format_RGBX8888);
    if (image.isNull()) return {};
    const std::size_t row = std::size_t(picture.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), picture.rgba().data() + row * std::size_t(y), row);
    return image;
}

namespace {

// Rows of pixels of four bytes: the first pixel, and the pixels from the
// start of one row to the start of the next.
struct Pixels {
    const std::uint32_t* bits;
    std::ptrdiff_t stride;
    int width;
    int height;
};

// The pixel's bytes one and three, and two and four, each in a half of its
// own with room to add and weigh them without carrying into the next.
constexpr std::uint32_t evenBytes = 0x00ff00ff;

// Each byte of four the mean of the 2 × 2 pixels it covers, a last odd
// row or column dropped, written into the buffer.
Pixels halved(const Pixels& image, std::vector<std::uint32_t>& buffer) {
    const int wide = image.width / 2;
    const int high = image.height / 2;
    buffer.resize(std::size_t(wide) * std::size_t(high));
    for (int y = 0; y < high; ++y) {
        const std::uint32_t* top = image.bits + 2 * y * image.stride;
        const std::uint32_t* bottom = top + image.stride;
        std::uint32_t* out = buffer.data() + std::ptrdiff_t(y) * wide;
        for (int x = 0; x < wide; ++x, top += 2, bottom += 2) {
            const std::uint32_t even = (top[0] & evenBytes) + (top[1] & evenBytes) + (bottom[0] & evenBytes) +
                                       (bottom[1] & evenBytes) + 0x00020002;
            const std::uint32_t odd = ((top[0] >> 8) & evenBytes) + ((top[1] >> 8) & evenBytes) +
                                      ((bottom[0] >> 8) & evenBytes) + ((bottom[1] >> 8) & evenBytes) + 0x00020002;
            out[x] = ((even >> 2) & evenBytes) | (((odd >> 2) & evenBytes) << 8);
        }
    }
    return {buffer.data(), wide, wide, high};
}

// The two pixels mixed byte by byte, the second weighing `weight` of 256.
std::uint32_t mixed(std::uint32_t first, std::uint32_t second, std::uint32_t weight) {
    const std::uint32_t rest = 256 - weight;
    const std::uint32_t even = ((first & evenBytes) * rest + (second & evenBytes) * weight) >> 8;
    const std::uint32_t odd = ((first >> 8) & evenBytes) * rest + ((second >> 8) & evenBytes) * weight;
    return (even & evenBytes) | (odd & ~evenBytes);
}

// Where an output pixel's centre falls between two input pixels: the
// first one's offset, the step to the second and the second's weight out
// of 256.
struct Tap {
    std::ptrdiff_t first;
    std::ptrdiff_t step;
    std::uint32_t weight;
};

std::vector<Tap> taps(int in, int out, std::ptrdiff_t stride) {
    std::vector<Tap> result(static_cast<std::size_t>(out));
    const double scale = double(in) / double(out);
    for (int j = 0; j < out; ++j) {
        const double centre = std::clamp((j + 0.5) * scale - 0.5, 0.0, double(in - 1));
        const int first = int(centre);
        const std::ptrdiff_t step = first + 1 < in ? stride : 0;
        result[std::size_t(j)] = {first * stride, step, std::uint32_t(std::lround((centre - first) * 256))};
    }
    return result;
}

// The four bytes of an RGBA pixel in the order of an ARGB one.
std::uint32_t swapped(std::uint32_t pixel) {
    return (pixel & 0xff00ff00) | ((pixel & 0xff) << 16) | ((pixel >> 16) & 0xff);
}

// Written in ARGB order, `opaque` laid over every pixel's fourth byte.
void bilinear(const Pixels& image, bool rgba, std::uint32_t opaque, QImage& scaled) {
    const std::vector<Tap> across = taps(image.width, scaled.width(), 1);
    const std::vector<Tap> down = taps(image.height, scaled.height(), image.stride);
    const int wide = scaled.width();
    for (int y = 0; y < scaled.height(); ++y) {
        const Tap row = down[std::size_t(y)];
        const std::uint32_t* top = image.bits + row.first;
        const std::uint32_t* bottom = top + row.step;
        auto* out = reinterpret_cast<std::uint32_t*>(scaled.scanLine(y));
        for (int x = 0; x < wide; ++x) {
            const Tap column = across[std::size_t(x)];
            const std::uint32_t* upper = top + column.first;
            const std::uint32_t* lower = bottom + column.first;
            const std::uint32_t pixel = mixed(mixed(upper[0], upper[column.step], column.weight),
                                              mixed(lower[0], lower[column.step], column.weight), row.weight);
            out[x] = (rgba ? swapped(pixel) : pixel) | opaque;
        }
    }
}

} // namespace

QImage scaledHere(const QImage& image, QSize size) {
    if (image.isNull() || size.isEmpty()) return {};
    const QImage::Format format = image.format();
    const bool rgba = format == QImage::Format_RGBX8888 || format == QImage::Format_RGBA8888_Premultiplied;
    const bool opaque = format == QImage::Format_RGBX8888 || format == QImage::Format_RGB32;
    const QImage source = rgba || opaque || format == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.size() == size && !rgba) return source;
    // The halved steps go through two buffers kept for the thread: fresh
    // ones each time would have the allocator give their pages back and
    // fault them in again, which costs more than the averaging.
    thread_local std::vector<std::uint32_t> buffers[2];
    Pixels pixels{reinterpret_cast<const std::uint32_t*>(source.constBits()), std::ptrdiff_t(source.bytesPerLine() / 4),
                  source.width(), source.height()};
    for (int step = 0; pixels.width >= 2 * size.width() && pixels.height >= 2 * size.height(); ++step)
        pixels = halved(pixels, buffers[step % 2]);
    QImage scaled(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    bilinear(pixels, rgba, opaque ? 0xff000000 : 0, scaled);
    scaled.setDevicePixelRatio(image.devicePixelRatio());
    return scaled;
}

} // namespace tarnix
