/*
 * Checks the brightness and sharpness measurement on generated pictures, then the two analyzers
 * that build on it. Flat greys and one-pixel checkerboards have results that can be worked out by
 * hand, and stub text readers stand in for real text recognition, one returning a fixed text and
 * one throwing.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "media/frame_analyzer.h"

namespace tarnix {
namespace {

Picture checkerboard(std::int64_t width, std::int64_t height) {
    // Starts all white and opaque; the loop blackens red, green and blue where x + y is even,
    // leaving alpha at 255.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4), 255);
    for (std::int64_t y = 0; y < height; ++y)
        for (std::int64_t x = 0; x < width; ++x)
            if ((x + y) % 2 == 0)
                for (int c = 0; c < 3; ++c) rgba[static_cast<std::size_t>((y * width + x) * 4 + c)] = 0;
    return Picture(width, height, std::move(rgba));
}

TEST(MeasureLumaAndSharpness, FlatPicturesHaveTheirGreyLevelAndNoSharpness) {
    struct Case {
        std::uint8_t grey;
        double luma;
    };
    for (const Case& c : {Case{0, 0}, Case{255, 1}, Case{128, 128.0 / 255}}) {
        const LumaAndSharpness measure = measureLumaAndSharpness(Picture(640, 360, c.grey, c.grey, c.grey));
        EXPECT_NEAR(measure.luma, c.luma, 1e-12) << int(c.grey);
        EXPECT_EQ(measure.sharpness, 0) << int(c.grey);
    }
}

TEST(MeasureLumaAndSharpness, ResamplesShorterThanThreeRowsHaveNoSharpness) {
    // 192 x 1 and 192 x 2 after the resample to 192 wide.
    for (std::int64_t height : {1, 2}) {
        const LumaAndSharpness measure = measureLumaAndSharpness(checkerboard(192, height));
        EXPECT_EQ(measure.sharpness, 0) << height;
        // Half the pixels are white, so brightness is still measured when there are too few rows
        // for sharpness.
        EXPECT_GT(measure.luma, 0) << height;
    }
}

TEST(MeasureLumaAndSharpness, FineDetailIsSharperThanItsBlur) {
    // At 192 wide the pattern already has the width that measuring works at, so it is not smoothed
    // first.
    const LumaAndSharpness sharp = measureLumaAndSharpness(checkerboard(192, 108));
    // Going down to a quarter of each side and back loses the one-pixel pattern while keeping the
    // picture's size.
    const LumaAndSharpness blurred = measureLumaAndSharpness(checkerboard(192, 108).resized(48, 27).resized(192, 108));
    EXPECT_GT(sharp.sharpness, 2);
    EXPECT_LT(blurred.sharpness, sharp.sharpness / 4);
}

struct FixedReader : TextReader {
    std::string readText(const Picture&) const override { return "EXIT 12"; }
};

struct FailingReader : TextReader {
    std::string readText(const Picture&) const override { throw std::runtime_error("unreadable"); }
};

TEST(FrameAnalyzers, BasicMeasuresOnlyAndReadingAddsTheText) {
    const Picture grey(320, 180, 51, 51, 51);
    const FrameFeatures basic = BasicFrameAnalyzer().analyze(grey);
    // 51 / 255 = 0.2 is the luma, the 0 after it is the sharpness of a flat picture, and the text
    // stays empty without a reader.
    EXPECT_EQ(basic, (FrameFeatures{0, 0, "", 0.2, 0}));
    EXPECT_EQ(BasicFrameAnalyzer().preferredSide(), 640);

    // The analyzer takes ownership of its reader. Its measurements match the basic ones; only the
    // text differs.
    const ReadingFrameAnalyzer reading(std::make_unique<FixedReader>());
    EXPECT_EQ(reading.analyze(grey), (FrameFeatures{0, 0, "EXIT 12", 0.2, 0}));
    EXPECT_EQ(reading.preferredSide(), 1280);
    // A reader's failure reaches the caller instead of turning into an empty text.
    EXPECT_THROW(ReadingFrameAnalyzer(std::make_unique<FailingReader>()).analyze(grey), std::runtime_error);
}

} // namespace
} // namespace tarnix
