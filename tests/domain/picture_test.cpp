/*
 * Checks the picture type and the resampling beneath it. Resample::weights gives, for each output
 * position, the first source and the weights of the sources from there on; rgba applies such
 * weights to pixels. The tests first pin the weights, then the resized bytes, and then fitting,
 * gray conversion and cropping. Pictures are stored row by row with four bytes a pixel, which is
 * why byte positions are multiplied by 4.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "domain/footage/picture.h"

namespace tarnix {
namespace {

// The cast keeps the low eight bits, so larger values wrap round instead of failing.
void pushPixel(std::vector<std::uint8_t>& bytes, int r, int g, int b, int a) {
    for (int v : {r, g, b, a}) bytes.push_back(static_cast<std::uint8_t>(v));
}

// A picture whose every byte differs, so a wrong row or column shows.
Picture gradient(std::int64_t width, std::int64_t height) {
    std::vector<std::uint8_t> bytes;
    for (std::int64_t y = 0; y < height; ++y)
        for (std::int64_t x = 0; x < width; ++x)
            pushPixel(bytes, static_cast<int>(x * 7), static_cast<int>(y * 5), static_cast<int>(x + y),
                      static_cast<int>(255 - x));
    return Picture(width, height, bytes);
}

TEST(Resample, WeightsOfShrinkingAndEnlarging) {
    // Halving doubles the kernel's reach from 2 sources to 4. Output 0 centres at 1.0 and would
    // span -3 to 5, which is cut to sources 0 to 4.
    const auto shrink = Resample::weights(8, 4);
    ASSERT_EQ(shrink.size(), 4u);
    EXPECT_EQ(shrink[0].first, 0);
    EXPECT_EQ(shrink[0].weights.size(), 5u); // sources 0 ... 4
    EXPECT_EQ(shrink[3].first, 3); // floor(7 - 4)
    EXPECT_EQ(shrink[3].weights.size(), 5u); // clipped at the last source

    const auto grow = Resample::weights(2, 4);
    ASSERT_EQ(grow.size(), 4u);
    EXPECT_EQ(grow[0].first, 0);
    ASSERT_EQ(grow[0].weights.size(), 2u);
    // Centre 0.25: source 0 (centre 0.5) at distance 0.25, source 1 at 1.25
    // on the kernel's negative lobe; normalised by their sum.
    const double w0 = 1.5 * 0.015625 - 2.5 * 0.0625 + 1, w1 = -0.5 * (1.953125 - 5 * 1.5625 + 8 * 1.25 - 4);
    // The kernel gives 0.8671875 and -0.0703125, so the normalised weights are about 1.088 and
    // -0.088. A weight may thus lie outside 0 to 1.
    EXPECT_DOUBLE_EQ(grow[0].weights[0], w0 / (w0 + w1));
    EXPECT_DOUBLE_EQ(grow[0].weights[1], w1 / (w0 + w1));

    for (const auto& list : {shrink, grow, Resample::weights(1920, 224), Resample::weights(3, 1000)})
        for (const auto& contribution : list) {
            double sum = 0;
            for (double w : contribution.weights) sum += w;
            // A sum of 1 is what keeps an even area at its own colour, including at the borders
            // where the kernel is cut.
            EXPECT_NEAR(sum, 1.0, 1e-12);
        }
}

TEST(Resample, SameSizeIsTheIdentityAndUniformStaysUniform) {
    const Picture picture = gradient(4, 4);
    EXPECT_EQ(picture.resized(4, 4).rgba(), picture.rgba());
    EXPECT_EQ(Resample::rgba(picture.rgba(), 4, 4, 4, 4), picture.rgba());

    const Picture grey(37, 23, 90, 140, 200);
    // The sizes shrink, keep and enlarge; 2 by 40 shrinks the width while it enlarges the height.
    for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {37, 23}, {100, 61}, {2, 40}}) {
        const Picture out = grey.resized(w, h);
        ASSERT_EQ(out.width(), w);
        ASSERT_EQ(out.rgba().size(), static_cast<std::size_t>(w * h * 4));
        EXPECT_EQ(out.rgba(), Picture(w, h, 90, 140, 200).rgba()) << w << "x" << h;
    }
}

TEST(Resample, HalvingAveragesWithTheCubicKernel) {
    // A 4-wide row of 0, 0, 255, 255 halved: output 0 centres at 1.0 over
    // sources 0 ... 3 with stretch 2; its value is a weighted mean in range.
    std::vector<std::uint8_t> bytes;
    for (int v : {0, 0, 255, 255}) pushPixel(bytes, v, v, v, 255);
    const auto out = Resample::rgba(bytes, 4, 1, 2, 1);
    ASSERT_EQ(out.size(), 8u);
    const auto weights = Resample::weights(4, 2)[0];
    double expected = 0;
    for (std::size_t i = 0; i < weights.weights.size(); ++i)
        expected += weights.weights[i] * (weights.first + static_cast<std::int64_t>(i) >= 2 ? 255 : 0);
    // The four sources weigh in at kernel distances 0.25, 0.25, 0.75 and 1.25. The last two hold
    // 255 and make up 0.15625 / 1.890625 of the total, about 0.083, so the output is 21 and its
    // mirror 234.
    EXPECT_EQ(out[0], static_cast<std::uint8_t>(std::round(expected)));
    EXPECT_EQ(out[0], 255 - out[4]); // the two halves mirror each other
    EXPECT_EQ(out[3], 255);
}

TEST(Picture, FittedNeverEnlarges) {
    struct Case {
        std::int64_t width, height, maxSide, outWidth, outHeight;
    };
    // 400 by 300 within 100 scales by a quarter to 100 by 75. A side that would round to nothing
    // stays 1, as for 1000 by 1, and a limit of 0 means no limit.
    const Case cases[] = {
        {400, 300, 100, 100, 75}, {80, 60, 100, 80, 60},   {1000, 1, 100, 100, 1},
        {300, 400, 100, 75, 100}, {400, 300, 0, 400, 300}, {400, 300, 400, 400, 300},
    };
    for (const Case& c : cases) {
        const Picture out = Picture(c.width, c.height, 1, 2, 3).fitted(c.maxSide);
        EXPECT_EQ(out.width(), c.outWidth) << c.width << "x" << c.height << " to " << c.maxSide;
        EXPECT_EQ(out.height(), c.outHeight) << c.width << "x" << c.height << " to " << c.maxSide;
    }
}

TEST(Picture, GrayUsesRoundedLumaWeights) {
    const GrayPicture gray = Picture(400, 300, 255, 0, 0).gray(64);
    // The longer side shrinks to 64 and the other follows: 300 * 64 / 400 = 48.
    EXPECT_EQ(gray.width, 64);
    EXPECT_EQ(gray.height, 48);
    ASSERT_EQ(gray.bytes.size(), 64u * 48u);
    EXPECT_EQ(gray.bytes.front(), 76);
    EXPECT_EQ(gray.bytes.back(), 76);

    EXPECT_EQ(Picture(400, 1, 255, 255, 255).gray(64).height, 1);
    EXPECT_EQ(Picture(400, 1, 255, 255, 255).gray(64).bytes[10], 255);
    EXPECT_EQ(Picture(2, 2, 0, 0, 255).gray(2).bytes[0], 29); // (114 * 255 + 500) / 1000
}

TEST(Picture, CroppedKeepsTheIntersection) {
    const Picture picture = gradient(100, 100);
    const auto corner = picture.cropped(-10, -10, 20, 20);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->width(), 10);
    EXPECT_EQ(corner->height(), 10);
    // A gradient pixel depends on its position alone, so the overlap at the origin must equal a
    // smaller gradient.
    EXPECT_EQ(corner->rgba(), gradient(10, 10).rgba());

    const auto inner = picture.cropped(30, 40, 3, 2);
    ASSERT_TRUE(inner);
    // Row 1, column 2 of the crop is source pixel (32, 41).
    const std::size_t at = (1 * 3 + 2) * 4;
    // Both products, 224 and 205, fit in a byte, so no wrapping hides a wrong pixel.
    EXPECT_EQ(inner->rgba()[at], 32 * 7);
    EXPECT_EQ(inner->rgba()[at + 1], 41 * 5);

    // Touching is not overlapping: a crop that starts at column 100 or ends at column 0 has no
    // pixels, and the result is empty rather than a picture of size zero.
    EXPECT_FALSE(picture.cropped(100, 0, 5, 5));
    EXPECT_FALSE(picture.cropped(10, 10, 0, 5));
    EXPECT_FALSE(picture.cropped(-20, 0, 20, 5));
}

TEST(Picture, RejectsBytesThatDoNotMatchItsSize) {
    // Four pixels need 16 bytes, so 15 are refused.
    EXPECT_THROW(Picture(2, 2, std::vector<std::uint8_t>(15)), std::invalid_argument);
    EXPECT_THROW(Picture(-1, 2, std::vector<std::uint8_t>{}), std::invalid_argument);
    EXPECT_NO_THROW(Picture(0, 0, std::vector<std::uint8_t>{}));
}

} // namespace
} // namespace tarnix
