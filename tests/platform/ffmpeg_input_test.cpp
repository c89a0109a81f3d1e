#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include "platform/ffmpeg_input.h"

namespace tarnix {
namespace {

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// A picture as a decoder hands it on, its rows padded as FFmpeg pads them.
std::unique_ptr<AVFrame, FrameDeleter> decodedFrame(AVPixelFormat format, int width, int height) {
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    // Every sample in range at either depth: two bytes of 2 are 514 of 10 bits.
    for (const AVBufferRef* plane : frame->buf)
        if (plane) std::fill_n(plane->data, plane->size, std::uint8_t{2});
    return frame;
}

// The scaler stores whole vectors, past the last pixel of a row and of the
// picture; the bytes after its layout are the caller's, and must come back
// untouched for every size and format a camera or a decoder may hand on.
TEST(RgbaScaler, WritesNothingPastItsLayout) {
    struct Size {
        int width, height, toWidth, toHeight;
    };
    std::vector<Size> sizes = {{360, 640, 360, 640}, {360, 480, 360, 480},   {360, 400, 360, 400},
                               {360, 360, 360, 360}, {362, 640, 362, 640},   {640, 360, 640, 360},
                               {357, 641, 357, 641}, {2000, 200, 2000, 200}, {200, 2000, 200, 2000},
                               {2000, 200, 512, 51}, {200, 2000, 51, 512},   {361, 639, 181, 320}};
    for (int width = 352; width <= 368; width += 2) sizes.push_back({width, 640, width, 640});
    for (int width = 1; width <= 16; ++width)
        for (int height = 1; height <= 16; ++height) sizes.push_back({width, height, width, height});
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P,     AV_PIX_FMT_YUV422P,     AV_PIX_FMT_YUV444P,
                                     AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUV444P10LE};
    constexpr std::size_t margin = 4096;
    constexpr std::uint8_t untouched = 0xA5; // never a written pixel's fourth byte, which is 255
    RgbaScaler scaler;
    for (const AVPixelFormat format : formats)
        for (const Size& size : sizes) {
            const std::string name = std::string(av_get_pix_fmt_name(format)) + " " + std::to_string(size.width) + "x" +
                                     std::to_string(size.height) + " to " + std::to_string(size.toWidth) + "x" +
                                     std::to_string(size.toHeight);
            const auto frame = decodedFrame(format, size.width, size.height);
            ASSERT_TRUE(frame) << name;
            const RgbaScaler::Layout layout = RgbaScaler::layout(size.toWidth, size.toHeight);
            const std::unique_ptr<std::uint8_t, void (*)(void*)> block(
                static_cast<std::uint8_t*>(av_malloc(layout.bytes + margin)), av_free);
            std::fill_n(block.get(), layout.bytes + margin, untouched);
            ASSERT_TRUE(scaler.scale(*frame, size.toWidth, size.toHeight, std::span(block.get(), layout.bytes)))
                << name;
            std::size_t past = 0;
            for (std::size_t i = 0; i < margin; ++i)
                if (block.get()[layout.bytes + i] != untouched) past = i + 1;
            EXPECT_EQ(past, 0u) << name << " wrote bytes past its layout";
            const std::size_t lastPixel = static_cast<std::size_t>(size.toHeight - 1) * layout.stride +
                                          static_cast<std::size_t>(size.toWidth - 1) * 4;
            EXPECT_EQ(block.get()[lastPixel + 3], 255) << name << " left its last pixel unwritten";
        }
}

} // namespace
} // namespace tarnix
