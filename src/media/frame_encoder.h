#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "domain/footage/picture.h"
#include "media/still_format.h"

namespace tarnix {

// Writes and reads the picture proxies (one multi-picture file per span of
// a clip) and writes the audio proxies. Every file is written under a
// ProxyLayout::partialURL and moved into place, so a file at a destination
// is always complete. Implementations allow calls from several threads at
// once.
class FrameEncoder {
public:
    virtual ~FrameEncoder() = default;

    // The extension of the sequence files it writes, without the dot.
    virtual std::string sequenceExtension() const = 0;
    // The lossy quality, 0 to 1, callers pass to writeSequence.
    virtual double quality() const = 0;
    // Writes the pictures in order (index i is the i-th picture), creating
    // the folder; returns the file's size in bytes (0 when it cannot be
    // read), or 0 without writing anything for an empty list. Afterwards
    // frameCount and frame see the new file.
    virtual std::int64_t writeSequence(const std::vector<Picture>& pictures, const std::filesystem::path& file,
                                       double quality) const = 0;
    // Nothing when the file cannot be opened.
    virtual std::optional<std::int64_t> frameCount(const std::filesystem::path& file) const = 0;
    // Nothing for an index outside the file or a file that cannot be read.
    virtual std::optional<Picture> frame(std::int64_t index, const std::filesystem::path& file) const = 0;
    // The picture at the index as Picture::gray gives it at the width: the
    // small luma pictures of motion analysis. An encoder that can decode at
    // a reduced scale decodes at the smallest one still at least the width,
    // and the height follows the full picture's aspect; its luma may then
    // differ from the full decode's by a few levels. Nothing as for frame.
    virtual std::optional<GrayPicture> grayFrame(std::int64_t index, const std::filesystem::path& file,
                                                 std::int64_t width) const {
        const std::optional<Picture> picture = frame(index, file);
        if (!picture) return std::nullopt;
        return picture->gray(width);
    }
    // True when the proxy was written; false, with nothing written, when the
    // media has no audio. A stop request ends the writing, with nothing
    // written, with std::errc::operation_canceled.
    virtual bool writeAudioProxy(const std::filesystem::path& media, const std::filesystem::path& destination,
                                 std::stop_token stop) const = 0;
    // One JPEG (at the quality) or PNG (lossless) image; nothing when
    // encoding fails.
    virtual std::optional<std::vector<std::uint8_t>> encodeStill(const Picture& picture, StillFormat format,
                                                                 double quality) const = 0;
};

} // namespace tarnix
