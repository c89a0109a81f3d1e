#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "domain/footage/picture.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace tarnix {

// The text of an FFmpeg error code.
std::string ffmpegErrorText(int code);

// One packet buffer, freed with its owner.
class FFmpegPacket {
public:
    FFmpegPacket();
    ~FFmpegPacket();
    FFmpegPacket(const FFmpegPacket&) = delete;
    FFmpegPacket& operator=(const FFmpegPacket&) = delete;

    AVPacket* get() const { return packet_; }
    AVPacket* operator->() const { return packet_; }

private:
    AVPacket* packet_;
};

// A media file opened for reading through FFmpeg. Only the file protocol is
// allowed and only demuxers that read the one file they are given, so that
// no media file (a playlist, a concat script, a file with external
// references) can make Tarnix open another file or a URL.
class FFmpegInput {
public:
    // Throws MediaError: unsupported when no allowed demuxer takes the file,
    // unreadable when it cannot be opened or is not a regular file. A
    // demuxer name forces that one.
    explicit FFmpegInput(const std::filesystem::path& file, const char* demuxer = nullptr);
    ~FFmpegInput();
    FFmpegInput(const FFmpegInput&) = delete;
    FFmpegInput& operator=(const FFmpegInput&) = delete;

    AVFormatContext* context() const { return context_; }
    const std::filesystem::path& file() const { return file_; }
    // The first stream of the type (an AVMediaType) that is not a cover
    // picture; -1 when there is none.
    int firstStream(int mediaType) const;
    // Makes the demuxer skip every stream but this one, and but the sound
    // streams when asked.
    void readOnly(int stream, bool andSound = false) const;

private:
    void release();

    std::filesystem::path file_;
    // FFmpeg reads through the descriptor that was checked, never the path.
    int descriptor_ = -1;
    AVIOContext* io_ = nullptr;
    AVFormatContext* context_ = nullptr;
};

// Converts decoded pictures to RGBA, keeping its scaler for the next
// picture of the same size and format.
class RgbaScaler {
public:
    // Where a picture is written: rows `stride` bytes apart, `bytes` in all.
    // The scaler stores whole vectors, which run past the last pixel of a
    // row and of the picture: each row takes a whole number of the widest
    // vector and one more follows the last row.
    struct Layout {
        int stride = 0;
        std::size_t bytes = 0;
    };
    static Layout layout(int width, int height);

    RgbaScaler() = default;
    ~RgbaScaler();
    RgbaScaler(const RgbaScaler&) = delete;
    RgbaScaler& operator=(const RgbaScaler&) = delete;

    // Writes the frame, scaled to width x height, into
    // layout(width, height).bytes; false when its format is not one the
    // scaler reads. Throws std::invalid_argument when the destination is
    // smaller.
    bool scale(const AVFrame& frame, int width, int height, std::span<std::uint8_t> destination);
    // The frame scaled to width x height; nothing when its format is not one
    // the scaler reads.
    std::optional<Picture> picture(const AVFrame& frame, int width, int height);

private:
    SwsContext* context_ = nullptr;
};

// A decoder of one video stream that hands on its pictures as RGBA bytes,
// scaled to fit a square and turned upright by the stream's display matrix.
class FFmpegVideoDecoder {
public:
    // threads 0 lets FFmpeg choose. A picture of more than maxPixels
    // (0: FFmpeg's own limit) is refused by its size before it is decoded.
    // Throws MediaError::unreadable.
    FFmpegVideoDecoder(const FFmpegInput& input, int stream, int threads, std::int64_t maxPixels = 0);
    ~FFmpegVideoDecoder();
    FFmpegVideoDecoder(const FFmpegVideoDecoder&) = delete;
    FFmpegVideoDecoder& operator=(const FFmpegVideoDecoder&) = delete;

    // Sends a packet (nullptr drains the decoder) and hands each picture it
    // completes to the sink; false from the sink stops taking pictures.
    // Corrupt packets are passed over. The picture of an unwanted packet is
    // not decoded at all when no other picture refers to it.
    bool decode(const AVPacket* packet, const std::function<bool(AVFrame&)>& sink, bool wanted = true);
    // Forgets buffered pictures after a drain or a seek. With another thread
    // count than the decoder runs on, it starts afresh on that many where a
    // fresh decoder can take up the stream at its next key picture: its
    // parameter sets lie in the header, or every picture stands alone.
    void restart(int threads);
    Picture picture(const AVFrame& frame, std::int64_t maxSize);

private:
    const FFmpegInput& input_;
    int stream_;
    int threads_;
    std::int64_t maxPixels_;
    int quarterTurns_ = 0; // clockwise
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr; // reused for every picture
    RgbaScaler scaler_;
};

// Decodes the first audio stream to 16-bit mono at the rate and hands the
// samples on in order; false, with nothing decoded, when there is no audio
// stream. Read errors throw MediaError::unreadable after the samples before
// them.
bool decodeMonoAudio(const FFmpegInput& input, int sampleRate,
                     const std::function<void(std::span<const std::int16_t>)>& sink);

} // namespace tarnix
