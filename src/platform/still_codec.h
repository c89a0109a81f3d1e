#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "domain/picture.h"

namespace tarnix {

// JPEG (libturbojpeg) and PNG (libpng) pictures in memory. The fourth byte
// of a picture is never written as transparency.
struct StillCodec {
    // Decoded at the smallest of the decoder's scales that still gives at
    // least minSide on the longer side (the full size when none does).
    static std::optional<Picture> decodeJPEG(std::span<const std::uint8_t> bytes, std::int64_t minSide);
    // quality 0 to 1.
    static std::optional<std::vector<std::uint8_t>> encodeJPEG(const Picture& picture, double quality);
    static std::optional<Picture> decodePNG(std::span<const std::uint8_t> bytes);
    static std::optional<std::vector<std::uint8_t>> encodePNG(const Picture& picture);
    // Turned and mirrored upright by an EXIF orientation (1 to 8; any other
    // value leaves it as it is): 6 is a quarter turn clockwise, 8 one
    // counter-clockwise, 3 a half turn.
    static Picture oriented(Picture picture, int orientation);
};

} // namespace tarnix
