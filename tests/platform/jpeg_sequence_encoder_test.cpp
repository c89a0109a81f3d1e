/*
 * Drives JpegSequenceEncoder against real files in a temporary folder: pictures written as one
 * sequence file are read back by index, as colour frames or as reduced luma, and stills and an
 * audio proxy are encoded as well. JPEG is lossy, so checks on decoded pixels use bounds instead
 * of exact values. shiftedScene draws a texture moved by a known amount, so that the motion
 * CameraMotion finds on frames read both ways can be held against a true figure. The audio tests
 * make their input through makeMedia and so need the ffmpeg command.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stop_token>
#include <system_error>

#include "domain/footage/camera_motion.h"
#include "media_fixture.h"
#include "platform/ffmpeg_media_source.h"
#include "platform/jpeg_sequence_encoder.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using testing::makeMedia;
using testing::TempDir;

// The red byte of the middle pixel.
int middleRed(const Picture& picture) {
    // Four bytes a pixel, row after row: in a 16 by 8 picture the middle is row 4, column 8, so
    // its red byte is at (4 * 16 + 8) * 4 = 288. The picture must not be empty.
    return picture.rgba()[static_cast<std::size_t>((picture.height() / 2 * picture.width() + picture.width() / 2) * 4)];
}

TEST(JpegSequenceEncoder, KeepsPicturesInOrderAndSkipsEmptyOnes) {
    TempDir dir;
    const JpegSequenceEncoder encoder;
    const auto file = dir / "Proxy" / "42" / "0.jseq";
    // The empty picture takes up no index: the blue one, third in the list, comes back as frame 1.
    const std::vector<Picture> pictures{Picture(16, 8, 250, 0, 0), Picture(0, 0, {}), Picture(16, 8, 10, 0, 200)};
    EXPECT_GT(encoder.writeSequence(pictures, file, encoder.quality()), 0);
    EXPECT_EQ(encoder.frameCount(file), 2);
    ASSERT_TRUE(encoder.frame(0, file));
    // The reds went in as 250 and 10; the bounds leave room for what compression changes and still
    // tell the two apart if their order were swapped.
    EXPECT_GT(middleRed(*encoder.frame(0, file)), 200);
    EXPECT_LT(middleRed(*encoder.frame(1, file)), 50);
    EXPECT_EQ(encoder.frame(1, file)->width(), 16);
    EXPECT_FALSE(encoder.frame(-1, file));
    EXPECT_FALSE(encoder.frame(2, file));
    // One entry means the sequence file alone, with no working file left beside it. Nothing in the
    // test makes Proxy/42, so the write has to create it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

    // An empty list leaves the file alone; a rewrite is seen at once.
    EXPECT_EQ(encoder.writeSequence({}, file, 0.5), 0);
    EXPECT_EQ(encoder.frameCount(file), 2);
    // Same path and same encoder object: anything remembered from the first file would show here
    // as a count of 2 or as the red picture.
    encoder.writeSequence({Picture(16, 8, 10, 0, 200)}, file, 0.5);
    EXPECT_EQ(encoder.frameCount(file), 1);
    EXPECT_LT(middleRed(*encoder.frame(0, file)), 50);
}

TEST(JpegSequenceEncoder, UnreadableFilesGiveNothing) {
    TempDir dir;
    const JpegSequenceEncoder encoder;
    // A missing file gives an empty result and not an exception, which would end the test here.
    EXPECT_FALSE(encoder.frameCount(dir / "missing.jseq"));
    std::ofstream(dir / "bad.jseq") << "TXJS\x01\0\0\0\xff\xff\xff\x7f";
    EXPECT_FALSE(encoder.frameCount(dir / "bad.jseq"));
    EXPECT_FALSE(encoder.frame(0, dir / "bad.jseq"));
}

// A scene of smooth random texture (two octaves of value noise, so that no
// pattern repeats for block matching to lock onto) whose content has moved
// right by shift, a share of the width; drawn at any size, every size shows
// the same scene.
Picture shiftedScene(std::int64_t width, std::int64_t height, double shift) {
    constexpr int cells = 48;
    // Filled once and shared by all calls, so that pictures of different shifts and sizes sample
    // one texture. The seed is fixed and the standard lays down the numbers mt19937 gives, so each
    // run sees the same scene.
    static const std::vector<double> grid = [] {
        std::mt19937 noise(11);
        std::vector<double> values(cells * cells);
        for (double& value : values) value = static_cast<double>(noise() % 256);
        return values;
    }();
    // Blends the four grid values around a point. smooth is flat at 0 and 1, so neighbouring cells
    // join without a crease; a quarter of the way across a cell counts as 0.15625.
    const auto octave = [](double x, double y) {
        const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
        const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
        const double fx = smooth(x - i), fy = smooth(y - j);
        // Wraps at 48, so the right neighbour of column 47 is column 0. A negative coordinate
        // would give a negative remainder and a wild index, which the + 1 on u prevents for shifts
        // up to 1.
        const auto at = [](int a, int b) { return grid[static_cast<std::size_t>((b % cells) * cells + a % cells)]; };
        const double top = at(i, j) + (at(i + 1, j) - at(i, j)) * fx;
        const double bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * fx;
        return top + (bottom - top) * fy;
    };
    // Filling with 255 makes the picture opaque: the loop sets the three colour bytes and leaves
    // alpha alone.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4), 255);
    for (std::int64_t y = 0; y < height; ++y)
        for (std::int64_t x = 0; x < width; ++x) {
            // Pixel centres as a share of the width, so that any size samples the same stretch of
            // texture. Subtracting shift moves the content right: with 0.02, what lay at 0.50 is
            // found at 0.52.
            const double u = (static_cast<double>(x) + 0.5) / static_cast<double>(width) - shift + 1;
            const double v = (static_cast<double>(y) + 0.5) / static_cast<double>(height);
            // The finer octave spans 35 cells across a picture, fewer than the grid's 48, so the
            // wrapping repeats nothing within it. The weights add up to 1, which keeps value
            // within 0 to 255 and the casts below in range.
            const double value = 0.6 * octave(u * 14, v * 8) + 0.4 * octave(u * 35 + 3, v * 20 + 3);
            std::uint8_t* pixel = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
            pixel[0] = static_cast<std::uint8_t>(value);
            pixel[1] = static_cast<std::uint8_t>(value / 2 + 40);
            pixel[2] = static_cast<std::uint8_t>(255 - value);
        }
    return Picture(width, height, std::move(rgba));
}

// Luma read at a reduced scale must look like the full picture reduced, in
// size exactly and in content closely enough that camera motion measured
// on it is the same; the sizes cover a quarter, a half and no reduction
// (a picture narrower than the width is enlarged, as Picture::gray does).
TEST(JpegSequenceEncoder, GrayFramesAreTheFullPictureReducedAndMeasureTheSameMotion) {
    struct Case {
        std::int64_t width, height;
    };
    const Case cases[] = {{720, 405}, {720, 1280}, {300, 170}, {100, 57}};
    // A share of the width, so 14.4 pixels a step at 720 wide and 2 pixels at 100.
    constexpr double shiftPerStep = 0.02;
    TempDir dir;
    const JpegSequenceEncoder encoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<Picture> pictures;
        for (int k = 0; k < 4; ++k) pictures.push_back(shiftedScene(c.width, c.height, shiftPerStep * k));
        const auto file = dir / (std::to_string(c.width) + "x" + std::to_string(c.height) + ".jseq");
        encoder.writeSequence(pictures, file, encoder.quality());

        std::vector<GrayPicture> reduced, full;
        for (int k = 0; k < 4; ++k) {
            const std::optional<GrayPicture> gray = encoder.grayFrame(k, file, CameraMotion::width);
            ASSERT_TRUE(gray);
            const GrayPicture whole = encoder.frame(k, file)->gray(CameraMotion::width);
            // The loop below indexes both pictures by the size of whole, and the measurements pass
            // one width and height for both, so a mismatch has to end the test here.
            ASSERT_EQ(gray->width, whole.width);
            ASSERT_EQ(gray->height, whole.height);
            ASSERT_EQ(gray->bytes.size(), whole.bytes.size());
            double difference = 0;
            for (std::size_t i = 0; i < whole.bytes.size(); ++i)
                difference += std::abs(int(gray->bytes[i]) - int(whole.bytes[i]));
            EXPECT_LT(difference / static_cast<double>(whole.bytes.size()), 1.5);
            reduced.push_back(std::move(*gray));
            full.push_back(whole);
        }
        for (int k = 1; k < 4; ++k) {
            const GrayPicture& earlier = full[static_cast<std::size_t>(k - 1)];
            const auto fromFull = CameraMotion::measure(earlier.bytes, full[static_cast<std::size_t>(k)].bytes,
                                                        earlier.width, earlier.height);
            const auto fromReduced =
                CameraMotion::measure(reduced[static_cast<std::size_t>(k - 1)].bytes,
                                      reduced[static_cast<std::size_t>(k)].bytes, earlier.width, earlier.height);
            ASSERT_TRUE(fromFull);
            ASSERT_TRUE(fromReduced);
            // Holds the full pictures' result against the known shift first; without this, two
            // equally wrong measurements would pass the comparisons that follow.
            EXPECT_NEAR(fromFull->dx, shiftPerStep, 0.003);
            EXPECT_NEAR(fromReduced->dx, fromFull->dx, 0.002);
            EXPECT_NEAR(fromReduced->dy, fromFull->dy, 0.002);
            EXPECT_NEAR(fromReduced->zoom, fromFull->zoom, 0.002);
        }
    }
}

TEST(JpegSequenceEncoder, GrayFramesKeepTheLumaWeightsAndRefuseWhatFrameRefuses) {
    TempDir dir;
    const JpegSequenceEncoder encoder;
    const auto file = dir / "colours.jseq";
    encoder.writeSequence({Picture(640, 360, 255, 0, 0), Picture(640, 360, 255, 255, 255)}, file, encoder.quality());
    const auto red = encoder.grayFrame(0, file, 64);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->width, 64);
    EXPECT_EQ(red->height, 36);
    // Pure red has a luma of 0.299 * 255 = 76.2, where a plain mean of the channels would give 85.
    // The index is row 18, column 32, the middle of 64 by 36.
    EXPECT_NEAR(red->bytes[36 / 2 * 64 + 32], 76, 1);
    EXPECT_NEAR(encoder.grayFrame(1, file, 64)->bytes[0], 255, 1);
    EXPECT_FALSE(encoder.grayFrame(-1, file, 64));
    EXPECT_FALSE(encoder.grayFrame(2, file, 64));
    EXPECT_FALSE(encoder.grayFrame(0, file, 0));
    EXPECT_FALSE(encoder.grayFrame(0, dir / "missing.jseq", 64));
}

TEST(JpegSequenceEncoder, EncodesStills) {
    const JpegSequenceEncoder encoder;
    const Picture picture(8, 8, 1, 2, 3);
    // PNG is lossless, so quality has nothing to act on and both calls must give the same bytes.
    EXPECT_EQ(encoder.encodeStill(picture, StillFormat::png, 0.1), encoder.encodeStill(picture, StillFormat::png, 0.9));
    const auto jpeg = encoder.encodeStill(picture, StillFormat::jpeg, 0.9);
    ASSERT_TRUE(jpeg);
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    EXPECT_FALSE(encoder.encodeStill(Picture(0, 0, {}), StillFormat::png, 1));
}

TEST(JpegSequenceEncoder, AStoppedAudioProxyLeavesNothingBehind) {
    TempDir dir;
    const JpegSequenceEncoder encoder;
    const auto sound = makeMedia(dir / "sound.wav", "-f lavfi -i sine=f=440:r=48000:d=1 -ac 2");
    const auto destination = dir / "Proxy" / "7" / "audio.m4a";
    std::stop_source closing;
    // Stopped before the call, so the outcome does not hang on how fast the encoding runs.
    closing.request_stop();
    try {
        encoder.writeAudioProxy(sound, destination, closing.get_token());
        // Records the failure without leaving the test, so the folder is still checked below.
        ADD_FAILURE() << "written";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::operation_canceled);
    }
    // is_empty throws on a path that does not exist, so the folder must have been made and stay;
    // only its contents have to be gone.
    EXPECT_TRUE(std::filesystem::is_empty(destination.parent_path()));
}

TEST(JpegSequenceEncoder, WritesTheAudioProxy) {
    TempDir dir;
    const JpegSequenceEncoder encoder;
    const auto silent = makeMedia(dir / "silent.mov", "-f lavfi -i testsrc=s=64x36:r=25 -frames:v 3 -c:v prores_ks");
    const auto destination = dir / "Proxy" / "7" / "audio.m4a";
    // A clip without sound is no error: the result is false, and not even the folder is created,
    // unlike after a stop.
    EXPECT_FALSE(encoder.writeAudioProxy(silent, destination, {}));
    EXPECT_FALSE(std::filesystem::exists(destination.parent_path()));

    const auto sound = makeMedia(dir / "sound.wav", "-f lavfi -i sine=f=440:r=48000:d=1 -ac 2");
    ASSERT_TRUE(encoder.writeAudioProxy(sound, destination, {}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destination.parent_path()), {}), 1);
    const FFmpegMediaSource source;
    const ClipProbe probe = source.probe(destination);
    EXPECT_EQ(probe.kind, MediaKind::audio);
    EXPECT_NEAR(probe.duration, 1, 0.1);
}

} // namespace
} // namespace tarnix
