#include <gtest/gtest.h>

#include <fstream>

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
    return picture.rgba()[static_cast<std::size_t>((picture.height() / 2 * picture.width() + picture.width() / 2) * 4)];
}

TEST(JpegSequenceEncoder, KeepsPicturesInOrderAndSkipsEmptyOnes) {
    TempDir dir;
    const JpegSequenceEncoder encoder;
    const auto file = dir / "Proxy" / "42" / "0.jseq";
    const std::vector<Picture> pictures{Picture(16, 8, 250, 0, 0), Picture(0, 0, {}), Picture(16, 8, 10, 0, 200)};
    EXPECT_GT(encoder.encodeSequence(pictures, file, encoder.quality()), 0);
    EXPECT_EQ(encoder.frameCount(file), 2);
    ASSERT_TRUE(encoder.frame(0, file));
    EXPECT_GT(middleRed(*encoder.frame(0, file)), 200);
    EXPECT_LT(middleRed(*encoder.frame(1, file)), 50);
    EXPECT_EQ(encoder.frame(1, file)->width(), 16);
    EXPECT_FALSE(encoder.frame(-1, file));
    EXPECT_FALSE(encoder.frame(2, file));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

    // An empty list leaves the file alone; a rewrite is seen at once.
    EXPECT_EQ(encoder.encodeSequence({}, file, 0.5), 0);
    EXPECT_EQ(encoder.frameCount(file), 2);
    encoder.encodeSequence({Picture(16, 8, 10, 0, 200)}, file, 0.5);
    EXPECT_EQ(encoder.frameCount(file), 1);
    EXPECT_LT(middleRed(*encoder.frame(0, file)), 50);
}

TEST(JpegSequenceEncoder, UnreadableFilesGiveNothing) {
    TempDir dir;
    const JpegSequenceEncoder encoder;
    EXPECT_FALSE(encoder.frameCount(dir / "missing.jseq"));
    std::ofstream(dir / "bad.jseq") << "TXJS\x01\0\0\0\xff\xff\xff\x7f";
    EXPECT_FALSE(encoder.frameCount(dir / "bad.jseq"));
    EXPECT_FALSE(encoder.frame(0, dir / "bad.jseq"));
}

TEST(JpegSequenceEncoder, EncodesStills) {
    const JpegSequenceEncoder encoder;
    const Picture picture(8, 8, 1, 2, 3);
    EXPECT_EQ(encoder.encodeStill(picture, StillFormat::png, 0.1), encoder.encodeStill(picture, StillFormat::png, 0.9));
    const auto jpeg = encoder.encodeStill(picture, StillFormat::jpeg, 0.9);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    EXPECT_FALSE(encoder.encodeStill(Picture(0, 0, {}), StillFormat::png, 1));
}

TEST(JpegSequenceEncoder, WritesTheAudioProxy) {
    TempDir dir;
    const JpegSequenceEncoder encoder;
    const auto silent = makeMedia(dir / "silent.mov", "-f lavfi -i testsrc=s=64x36:r=25 -frames:v 3 -c:v prores_ks");
    const auto destination = dir / "Proxy" / "7" / "audio.m4a";
    EXPECT_FALSE(encoder.writeAudioProxy(silent, destination));
    EXPECT_FALSE(std::filesystem::exists(destination.parent_path()));

    const auto sound = makeMedia(dir / "sound.wav", "-f lavfi -i sine=f=440:r=48000:d=1 -ac 2");
    ASSERT_TRUE(encoder.writeAudioProxy(sound, destination));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destination.parent_path()), {}), 1);
    const FFmpegMediaSource source;
    const ClipProbe probe = source.probe(destination);
    EXPECT_EQ(probe.kind, MediaKind::audio);
    EXPECT_NEAR(probe.duration, 1, 0.1);
}

} // namespace
} // namespace tarnix
