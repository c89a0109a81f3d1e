#pragma once

#include <memory>

#include "media/frame_encoder.h"

namespace tarnix {

// The frame encoder of Tarnix on Linux: picture proxies are our own
// frame-sequence files (".jseq") of JPEG pictures, audio proxies AAC in
// .m4a, stills JPEG or PNG.
//
// A sequence file is "TXJS", then little-endian: a version (1), the picture
// count n, n pairs (offset u64, size u32) of the pictures' JPEG bytes, and
// those bytes. Copies of an encoder share one cache of open files (at most
// 64, least recently used dropped), checked against the file's inode, size
// and modification time on every read.
class JpegSequenceEncoder final : public FrameEncoder {
public:
    JpegSequenceEncoder();
    ~JpegSequenceEncoder() override;

    std::string sequenceExtension() const override { return "jseq"; }
    double quality() const override { return 0.7; }
    // Pictures without pixels are skipped and leave no gap.
    std::int64_t writeSequence(const std::vector<Picture>& pictures, const std::filesystem::path& file,
                               double quality) const override;
    std::optional<std::int64_t> frameCount(const std::filesystem::path& file) const override;
    std::optional<Picture> frame(std::int64_t index, const std::filesystem::path& file) const override;
    // Decoded straight to luma at a quarter, half or whatever scale of the
    // decoder is the smallest still at least the width.
    std::optional<GrayPicture> grayFrame(std::int64_t index, const std::filesystem::path& file,
                                         std::int64_t width) const override;
    bool writeAudioProxy(const std::filesystem::path& media, const std::filesystem::path& destination,
                         std::stop_token stop) const override;
    std::optional<std::vector<std::uint8_t>> encodeStill(const Picture& picture, StillFormat format,
                                                         double quality) const override;

    class SequenceCache;

private:
    std::shared_ptr<SequenceCache> sources_;
};

} // namespace tarnix
