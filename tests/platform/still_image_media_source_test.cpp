#include <gtest/gtest.h>

#include <fstream>

#include "media/media_error.h"
#include "platform/jpeg_sequence_encoder.h"
#include "platform/still_image_media_source.h"
#include "media_fixture.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using testing::makeMedia;
using testing::TempDir;

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

TEST(StillImageMediaSource, ProbesAndDecodesEachFormat) {
    TempDir dir;
    const StillImageMediaSource source;
    const JpegSequenceEncoder encoder;
    const Picture picture(60, 40, 200, 20, 20);
    writeBytes(dir / "a.jpg", *encoder.encodeStill(picture, StillFormat::jpeg, 0.9));
    writeBytes(dir / "b.PNG", *encoder.encodeStill(picture, StillFormat::png, 1));
    makeMedia(dir / "c.tif", "-f lavfi -i color=c=red:s=60x40 -frames:v 1");
    makeMedia(dir / "d.bmp", "-f lavfi -i color=c=red:s=60x40 -frames:v 1");
    for (const char* name : {"a.jpg", "b.PNG", "c.tif", "d.bmp"}) {
        const ClipProbe probe = source.probe(dir / name);
        EXPECT_EQ(probe.kind, MediaKind::photo) << name;
        EXPECT_EQ(probe.width, 60) << name;
        EXPECT_EQ(probe.height, 40) << name;
        EXPECT_FALSE(probe.hasAudio);
        EXPECT_TRUE(probe.recordedAt) << name;  // the file's modification time
        const Picture still = source.picture(dir / name, 5, 30, {});
        EXPECT_EQ(still.width(), 30) << name;
        EXPECT_EQ(still.height(), 20) << name;
        EXPECT_GT(still.rgba()[0], 150) << name;
        std::vector<double> times;
        source.frames(dir / name, {1, 2}, 30, 0.25, [&](const SampledFrame& frame) {
            times.push_back(frame.time);
            return true;
        });
        EXPECT_EQ(times, std::vector<double>{0}) << name;
    }
    EXPECT_FALSE(source.extractAudio(dir / "a.jpg", dir / "out.caf"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.caf"));
}

TEST(StillImageMediaSource, RefusesWhatIsNoImage) {
    TempDir dir;
    std::ofstream(dir / "x.png") << "not a picture";
    try {
        StillImageMediaSource().probe(dir / "x.png");
        FAIL();
    } catch (const MediaError& error) {
        EXPECT_STREQ(error.what(), "Unreadable x.png: not an image");
    }
}

TEST(StillImageMediaSource, CameraModelNames) {
    struct Case {
        std::optional<std::string> model, make, expected;
    };
    const Case cases[] = {
        {"Canon EOS R5", "Canon", "Canon EOS R5"},
        {"NIKON Z 9", "NIKON CORPORATION", "NIKON Z 9"},
        {"ILCE-7M4", "SONY", "SONY ILCE-7M4"},
        {"  ", "SONY", std::nullopt},
        {std::nullopt, "SONY", std::nullopt},
        {" X100V\t", std::nullopt, "X100V"},
        {"canon eos", "CANON INC.", "canon eos"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StillImageMediaSource::cameraModelName(c.model, c.make), c.expected) << c.model.value_or("-");
}

TEST(StillImageMediaSource, ExifDatesAreLocalWallClock) {
    std::tm local{};
    local.tm_year = 124, local.tm_mon = 4, local.tm_mday = 1, local.tm_hour = 14, local.tm_min = 3, local.tm_sec = 7;
    local.tm_isdst = -1;
    EXPECT_EQ(StillImageMediaSource::exifDate("2024:05:01 14:03:07"), Date{static_cast<double>(std::mktime(&local))});
    for (const char* bad : {"0000:00:00 00:00:00", "                   ", "2024-05-01 14:03:07", "2024:05:01 14:03:07x"})
        EXPECT_EQ(StillImageMediaSource::exifDate(bad), std::nullopt) << bad;
}

} // namespace
} // namespace tarnix
