#include <gtest/gtest.h>

#include "model_fixtures.h"
#include "platform/tesseract_frame_analyzer.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

TEST(TesseractFrameAnalyzer, BlackFrameHasNothing) {
    EXPECT_EQ(TesseractFrameAnalyzer().analyze(Picture(640, 360, 0, 0, 0)), (FrameFeatures{0, 0, "", 0, 0}));
    const FrameFeatures white = TesseractFrameAnalyzer().analyze(Picture(640, 360, 255, 255, 255));
    EXPECT_EQ(white.luma, 1);
    EXPECT_EQ(white.sharpness, 0);
}

TEST(TesseractFrameAnalyzer, MeasuresAt192Wide) {
    // Detail that survives the resample, so the measure is not flat.
    std::vector<std::uint8_t> rgba(640 * 360 * 4, 255);
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        if (((i / 4) % 640 / 20 + (i / 4) / 640 / 20) % 2 == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 30;
    const Picture frame(640, 360, std::move(rgba));
    const FrameFeatures features = TesseractFrameAnalyzer().analyze(frame);
    const LumaAndSharpness small = measureLumaAndSharpness(frame.resized(192, 108));
    EXPECT_GT(features.sharpness, 0);
    EXPECT_DOUBLE_EQ(features.luma, small.luma);
    EXPECT_DOUBLE_EQ(features.sharpness, small.sharpness);
}

TEST(TesseractFrameAnalyzer, KeepsLinesAboveFourTenths) {
    using Lines = std::vector<TesseractFrameAnalyzer::TextLine>;
    struct Case {
        Lines lines;
        const char* text;
    };
    const Case cases[] = {
        {{{"EXIT", 0.9f}, {"12", 0.9f}}, "EXIT 12"},
        {{{"EXIT", 0.4f}}, ""},
        {{{"noise", 0.1f}, {"SCENE 4", 0.41f}}, "SCENE 4"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TesseractFrameAnalyzer::keptText(c.lines), c.text) << c.text;
}

TEST(TesseractFrameAnalyzer, ReadsATitleCard) {
    const testing::TempDir dir;
    const std::filesystem::path card = dir / "card.png";
    ASSERT_TRUE(testing::run(
        "ffmpeg -v error -y -f lavfi -i color=white:s=640x360 -frames:v 1 -vf "
        "\"drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:text='SCENE FOUR':fontsize=64:"
        "fontcolor=black:x=(w-tw)/2:y=(h-th)/2\" '" +
        card.string() + "'"));
    const FrameFeatures features = TesseractFrameAnalyzer().analyze(testing::decodedPicture(card));
    EXPECT_EQ(features.text, "SCENE FOUR");
    EXPECT_EQ(features.faces, 0);
    EXPECT_GT(features.luma, 0.8);
}

TEST(TesseractFrameAnalyzer, CountsFacesAndTheTallest) {
    const std::filesystem::path photo = "/usr/share/doc/libdlib19.1/examples/faces/2008_002506.jpg";
    if (!std::filesystem::exists(photo)) GTEST_SKIP() << "libdlib19.1's example photos are not installed";
    const FrameFeatures features = TesseractFrameAnalyzer().analyze(testing::decodedPicture(photo));
    EXPECT_EQ(features.faces, 3);
    EXPECT_NEAR(features.largestFace, 109.0 / 375, 0.06);
}

} // namespace
} // namespace tarnix
