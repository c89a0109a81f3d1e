/*
 * Turns JPEG and PNG bytes into RGBA or grey pictures and back, and rearranges the pixels of
 * pictures stored turned or mirrored. Each decoder reads the header first, checks the declared
 * size against the pixel limit and only then allocates its output and decodes. The two JPEG
 * decoders also let the library shrink while it decodes, which costs far less than decoding whole
 * and resampling; the grey one then resamples to the exact width. Library failures come back as an
 * empty optional instead of an exception, and no state is kept between calls.
 */
#include "platform/still_codec.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <png.h>
#include <turbojpeg.h>

namespace tarnix {

namespace {

using TurboHandle = std::unique_ptr<void, int (*)(tjhandle)>;

// Both encoders ask this first. JPEG stores each side in 16 bits, hence 65535, and the bound also
// lets the later casts to int and png_uint_32 keep their value. An empty picture is refused
// because there is nothing to encode.
bool encodable(const Picture& picture) {
    return picture.width() > 0 && picture.height() > 0 && picture.width() <= 65535 && picture.height() <= 65535;
}

// Rounds up, as the decoder does when it sizes scaled output: a side of 1001 at 3/8 gives (3003 +
// 7) / 8 = 376, not 375. Rounding down would make the buffers and the sizes passed to
// tjDecompress2 disagree with what the decoder produces.
std::int64_t scaled(std::int64_t side, tjscalingfactor factor) {
    return (side * factor.num + factor.denom - 1) / factor.denom;
}

// Picture::gray's resampling on one channel: the same weights, rounding
// and clamping, a quarter of the work of resampling RGBA.
std::vector<std::uint8_t> resampledGray(const std::vector<std::uint8_t>& bytes, std::int64_t width, std::int64_t height,
                                        std::int64_t toWidth, std::int64_t toHeight) {
    // Covers the case where the decoder's scale already hit the wanted size exactly, so no weights
    // are computed.
    if (width == toWidth && height == toHeight) return bytes;
    const auto at = [](std::int64_t value) { return static_cast<std::size_t>(value); };
    // Each output column or row has one contribution: the index of the first source sample and the
    // weights of the consecutive samples from there on.
    const std::vector<Resample::Contribution> cols = Resample::weights(width, toWidth);
    const std::vector<Resample::Contribution> rows = Resample::weights(height, toHeight);
    // The first pass changes only the width, so this holds toWidth by the old height. Floats keep
    // the fractions, so that rounding to bytes happens once, after the second pass.
    std::vector<float> across(at(toWidth) * at(height));
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* source = bytes.data() + at(y) * at(width);
        float* target = across.data() + at(y) * at(toWidth);
        for (std::int64_t x = 0; x < toWidth; ++x) {
            const Resample::Contribution& c = cols[at(x)];
            double sum = 0;
            const std::uint8_t* pixel = source + at(c.first);
            for (double weight : c.weights) sum += weight * *pixel++;
            target[x] = static_cast<float>(sum);
        }
    }
    std::vector<std::uint8_t> out(at(toWidth) * at(toHeight));
    // The second pass adds up whole rows, one weight at a time, instead of walking down each
    // column, so memory is read in order. The accumulator is shared by all output rows and must be
    // cleared for each.
    std::vector<double> sum(at(toWidth));
    for (std::int64_t y = 0; y < toHeight; ++y) {
        const Resample::Contribution& c = rows[at(y)];
        std::fill(sum.begin(), sum.end(), 0.0);
        for (std::size_t i = 0; i < c.weights.size(); ++i) {
            const float* row = across.data() + (at(c.first) + i) * at(toWidth);
            const double weight = c.weights[i];
            for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += weight * row[k];
        }
        std::uint8_t* target = out.data() + at(y) * at(toWidth);
        for (std::size_t k = 0; k < sum.size(); ++k)
            target[k] = static_cast<std::uint8_t>(std::clamp(std::round(sum[k]), 0.0, 255.0));
    }
    return out;
}

// Ink as light, in place: four bytes of CMYK become RGBA. The decoder hands
// CMYK as JPEG files store it, inverted (255 is no ink), as Adobe's
// encoders and every other that marks its file Adobe write it.
void inkToLight(std::vector<std::uint8_t>& pixels) {
    // The bound i + 3 leaves out an incomplete last pixel.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        // Read before the fourth byte is overwritten with 255 below, since all three colours are
        // multiplied by it.
        const unsigned k = pixels[i + 3];
        // With inverted values the light left is colour times black over 255, and adding 127
        // rounds to nearest: 200 with k = 128 gives (25600 + 127) / 255 = 100. No ink at all (255
        // and 255) stays 255, and k = 0 gives black whatever the colour.
        for (std::size_t c = 0; c < 3; ++c) pixels[i + c] = static_cast<std::uint8_t>((pixels[i + c] * k + 127) / 255);
        pixels[i + 3] = 255;
    }
}

} // namespace

// Divides instead of multiplying so that huge sides cannot overflow: at width 20000 the height may
// be at most 5000. The limit itself is allowed. A width of 0 is tested first because it cannot be
// a divisor, and passes with any height that is not negative.
bool StillCodec::withinPixelLimit(std::int64_t width, std::int64_t height) {
    return width >= 0 && height >= 0 && (width == 0 || height <= maxPixels / width);
}

// Works in the order header, limit, scale, buffer, decode; the buffer's size depends on the scale,
// and the scale on the header. The result may be larger than minSide, so a caller with an upper
// bound still has to shrink it.
std::optional<Picture> StillCodec::decodeJPEG(std::span<const std::uint8_t> bytes, std::int64_t minSide) {
    // The handle is released on every return path; unique_ptr skips the deleter when creating it
    // failed and left null.
    const TurboHandle handle(tjInitDecompress(), tjDestroy);
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (!handle || tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width,
                                       &height, &subsampling, &colorspace) != 0)
        return std::nullopt;
    if (!withinPixelLimit(width, height)) return std::nullopt;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    // The decoder's scales go up to twice the size; areas are compared in 64
    // bits so that no declared size can wrap round into a small one.
    std::int64_t outWidth = width, outHeight = height;
    // Starting from the full size, only a smaller area can win, so the enlarging scales drop out.
    // For 4000 × 3000 and minSide 1100, 1/4 gives 1000 and is too small, while 3/8 gives 1500 ×
    // 1125 and is taken.
    for (int i = 0; i < count; ++i) {
        const std::int64_t w = scaled(width, factors[i]), h = scaled(height, factors[i]);
        if (std::max(w, h) >= minSide && w * h < outWidth * outHeight) outWidth = w, outHeight = h;
    }
    // The decoder turns CMYK and YCCK into nothing but CMYK.
    const bool inked = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(outWidth * outHeight * 4));
    // A pitch of 0 means rows without padding, which is how the buffer was sized. A failure counts
    // only when the library calls it fatal: after a mere warning, as for damaged or cut-off data,
    // the pixels decoded so far are kept.
    if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), rgba.data(),
                      static_cast<int>(outWidth), 0, static_cast<int>(outHeight), inked ? TJPF_CMYK : TJPF_RGBA,
                      TJFLAG_FASTDCT) != 0 &&
        tjGetErrorCode(handle.get()) == TJERR_FATAL)
        return std::nullopt;
    if (inked) inkToLight(rgba);
    return Picture(outWidth, outHeight, std::move(rgba));
}

// Compares widths where decodeJPEG compares the longer side, because the caller fixes the width
// and the height follows from it.
std::optional<GrayPicture> StillCodec::decodeJPEGGray(std::span<const std::uint8_t> bytes, std::int64_t width) {
    if (width < 1) return std::nullopt;
    const TurboHandle handle(tjInitDecompress(), tjDestroy);
    int fullWidth = 0, fullHeight = 0, subsampling = 0, colorspace = 0;
    if (!handle || tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &fullWidth,
                                       &fullHeight, &subsampling, &colorspace) != 0)
        return std::nullopt;
    if (!withinPixelLimit(fullWidth, fullHeight)) return std::nullopt;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    // Only ever reduced here: a picture narrower than the width is decoded
    // whole and enlarged by the resampling, as Picture::gray would.
    std::int64_t outWidth = fullWidth, outHeight = fullHeight;
    // For a 1000 × 667 picture at width 100, 1/8 gives 125 × 84, the smallest that is still wide
    // enough, and the resampling takes it down from there.
    for (int i = 0; i < count; ++i) {
        const std::int64_t w = scaled(fullWidth, factors[i]), h = scaled(fullHeight, factors[i]);
        if (w >= width && w * h < outWidth * outHeight) outWidth = w, outHeight = h;
    }
    // The JPEG's own luma plane: no chroma is upsampled or converted.
    std::vector<std::uint8_t> luma(static_cast<std::size_t>(outWidth * outHeight));
    if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), luma.data(),
                      static_cast<int>(outWidth), 0, static_cast<int>(outHeight), TJPF_GRAY, TJFLAG_FASTDCT) != 0 &&
        tjGetErrorCode(handle.get()) == TJERR_FATAL)
        return std::nullopt;
    // Taken from the full size because the scaled sides are rounded up: 1000 × 667 at width 100
    // gives 66.7, cut to 66, while the scaled 125 × 84 would give 67. A very flat picture, 5000 ×
    // 10, comes to 0.2 and is raised to one row.
    const double aspect = static_cast<double>(width) * fullHeight / std::max(fullWidth, 1);
    const std::int64_t height = std::max<std::int64_t>(static_cast<std::int64_t>(aspect), 1);
    return GrayPicture{resampledGray(luma, outWidth, outHeight, width, height), width, height};
}

std::optional<std::vector<std::uint8_t>> StillCodec::encodeJPEG(const Picture& picture, double quality) {
    if (!encodable(picture)) return std::nullopt;
    const TurboHandle handle(tjInitCompress(), tjDestroy);
    if (!handle) return std::nullopt;
    // Quality 0.85 becomes level 85. The library takes levels from 1 to 100, so 0 is raised to 1
    // and anything above 1 is held at 100.
    const int level = static_cast<int>(std::clamp(std::lround(quality * 100), 1L, 100L));
    // A null buffer makes the library allocate the output itself, so it must be given back with
    // tjFree.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int status =
        tjCompress2(handle.get(), picture.rgba().data(), static_cast<int>(picture.width()), 0,
                    static_cast<int>(picture.height()), TJPF_RGBA, &buffer, &size, TJSAMP_420, level, TJFLAG_FASTDCT);
    // Takes ownership before the status is looked at, so that a buffer allocated by a failed call
    // is released too.
    const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(buffer, tjFree);
    if (status != 0) return std::nullopt;
    return std::vector<std::uint8_t>(buffer, buffer + size);
}

std::optional<Picture> StillCodec::decodePNG(std::span<const std::uint8_t> bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    if (!withinPixelLimit(image.width, image.height)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. The library then converts palette, grey and 16-bit
    // files to four bytes per pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return Picture(image.width, image.height, std::move(rgba));
}

std::optional<std::vector<std::uint8_t>> StillCodec::encodePNG(const Picture& picture) {
    if (!encodable(picture)) return std::nullopt;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(picture.rgba().size() / 4 * 3);
    // Drops the fourth byte of each pixel, so the file is written without an alpha channel.
    for (std::size_t i = 0; i < picture.rgba().size(); i += 4)
        rgb.insert(rgb.end(), picture.rgba().begin() + static_cast<std::ptrdiff_t>(i),
                   picture.rgba().begin() + static_cast<std::ptrdiff_t>(i + 3));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // Without a buffer this call only reports the size needed; the second one writes, and sets
    // size to the bytes it really used, to which the vector is then cut.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr)) return std::nullopt;
    bytes.resize(size);
    return bytes;
}

// Walks the output and looks up the source of each pixel, so every output pixel is written exactly
// once.
Picture StillCodec::oriented(Picture picture, int orientation) {
    if (orientation < 2 || orientation > 8) return picture;
    const std::int64_t width = picture.width(), height = picture.height();
    // Orientations 5 to 8 exchange the axes, so a 3 × 2 picture comes out as 2 × 3.
    const bool swaps = orientation >= 5;
    const std::int64_t outWidth = swaps ? height : width, outHeight = swaps ? width : height;
    const auto& in = picture.rgba();
    std::vector<std::uint8_t> out(in.size());
    for (std::int64_t y = 0; y < outHeight; ++y)
        for (std::int64_t x = 0; x < outWidth; ++x) {
            std::int64_t fromX = x, fromY = y;
            switch (orientation) {
            case 2:
                fromX = width - 1 - x;
                break;
            case 3:
                fromX = width - 1 - x, fromY = height - 1 - y;
                break;
            case 4:
                fromY = height - 1 - y;
                break;
            case 5:
                fromX = y, fromY = x;
                break;
            case 6:
                // With a 3 × 2 picture, output (0, 0) comes from (0, 1): the bottom left corner
                // moves to the top left, a clockwise quarter turn.
                fromX = y, fromY = height - 1 - x;
                break;
            case 7:
                fromX = width - 1 - y, fromY = height - 1 - x;
                break;
            case 8:
                fromX = width - 1 - y, fromY = x;
                break;
            }
            // The source offset uses the old width and the target offset the new one; mixing them
            // up would shear pictures whose sides are exchanged.
            std::copy_n(&in[static_cast<std::size_t>((fromY * width + fromX) * 4)], 4,
                        &out[static_cast<std::size_t>((y * outWidth + x) * 4)]);
        }
    return Picture(outWidth, outHeight, std::move(out));
}

} // namespace tarnix
