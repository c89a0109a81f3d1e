#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "domain/footage/picture.h"

namespace tarnix {

// JPEG (libturbojpeg) and PNG (libpng) pictures in memory. The fourth byte
// of a picture is never written as transparency.
struct StillCodec {
    // The most pixels a picture may declare to be decoded. A file of a few
    // kilobytes can declare a picture whose decoding takes gigabytes and
    // seconds, so the size is checked before anything is decoded.
    static constexpr std::int64_t maxPixels = 100'000'000;
    // Whether width × height is at most maxPixels; a negative side is no
    // size at all.
    static bool withinPixelLimit(std::int64_t width, std::int64_t height);

    // Nothing for a picture above the pixel limit. Decoded at the smallest
    // of the decoder's scales that still gives at least minSide on the
    // longer side (the full size when none does).
    static std::optional<Picture> decodeJPEG(std::span<const std::uint8_t> bytes, std::int64_t minSide);
    // The luma of the picture as Picture::gray gives it at the width (the
    // height from the full picture's aspect), decoded at the smallest of
    // the decoder's scales at least that wide and then resampled. Nothing
    // for a picture above the pixel limit, a width below 1, or a picture
    // the decoder cannot give in grey.
    static std::optional<GrayPicture> decodeJPEGGray(std::span<const std::uint8_t> bytes, std::int64_t width);
    // quality 0 to 1.
    static std::optional<std::vector<std::uint8_t>> encodeJPEG(const Picture& picture, double quality);
    // Nothing for a picture above the pixel limit.
    static std::optional<Picture> decodePNG(std::span<const std::uint8_t> bytes);
    static std::optional<std::vector<std::uint8_t>> encodePNG(const Picture& picture);
    // Turned and mirrored upright by an EXIF orientation (1 to 8; any other
    // value leaves it as it is): 6 is a quarter turn clockwise, 8 one
    // counter-clockwise, 3 a half turn.
    static Picture oriented(Picture picture, int orientation);
};

} // namespace tarnix
