/*
 * Pins what the Fbank feature extractor yields for sound at 16000 samples a second. Frames are 400
 * samples long and start 160 apart, and each gives 80 values, stored frame after frame. The tests
 * build short signals in memory and check the features, along with the mel weights and the window.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/indexing/fbank.h"

namespace tarnix {
namespace {

std::vector<float> tone(double hertz, std::int64_t count) {
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / 16000));
    return samples;
}

// The count is 1 + (samples - 400) / 160, rounded down, and 0 below 400 samples: 16000 gives 1 +
// 97 = 98, and a tail too short for a frame is dropped.
TEST(Fbank, OnlyWholeFramesCount) {
    const Fbank fbank;
    const struct {
        std::int64_t samples;
        std::int64_t frames;
    } cases[] = {{0, 0}, {399, 0}, {400, 1}, {559, 1}, {560, 2}, {16000, 98}};
    for (const auto& row : cases) {
        EXPECT_EQ(Fbank::frameCount(row.samples), row.frames) << row.samples;
        EXPECT_EQ(fbank.features(std::vector<float>(row.samples, 0.1f)).size(), row.frames * Fbank::bins)
            << row.samples;
    }
}

TEST(Fbank, SilenceSitsOnTheFloor) {
    const std::vector<float> features = Fbank().features(std::vector<float>(1000, 0.0f));
    ASSERT_EQ(features.size(), 4u * 80u);
    for (float value : features) EXPECT_NEAR(value, -15.942385f, 1e-5f);
}

TEST(Fbank, MelTrianglesCoverTheBandAboveZeroHertz) {
    const Fbank fbank;
    EXPECT_EQ(fbank.support().front(), (Fbank::Support{1, 3}));
    EXPECT_EQ(fbank.support()[1], (Fbank::Support{2, 3}));
    EXPECT_EQ(fbank.support().back(), (Fbank::Support{240, 256}));
    EXPECT_NEAR(fbank.melBank()[1], 0.504f, 1e-3f);
    EXPECT_NEAR(fbank.melBank()[2], 0.1357f, 1e-3f);
    // Weights lie row by row, `columns` to a mel bin, so k * columns is the weight that bin k
    // gives to zero hertz.
    for (std::int64_t k = 0; k < Fbank::bins; ++k) EXPECT_EQ(fbank.melBank()[k * Fbank::columns], 0.0f) << k;
    // Symmetric Hamming: both ends at 0.08, the middle near 1.
    EXPECT_NEAR(fbank.window().front(), 0.08f, 1e-6f);
    EXPECT_NEAR(fbank.window().back(), 0.08f, 1e-6f);
    // The middle of 400 samples falls between 199 and 200, so the value is close to 1 and not
    // exactly 1.
    EXPECT_NEAR(fbank.window()[200], 1.0f, 1e-4f);
}

TEST(Fbank, ToneLightsTheBinAroundItsFrequency) {
    const Fbank fbank;
    const std::vector<float> features = fbank.features(tone(1000, 400));
    // Transform bin 32 is exactly 1000 Hz; the loudest mel bin must be one
    // whose triangle weighs it most.
    const auto loudest = std::max_element(features.begin(), features.end()) - features.begin();
    // The tone is one frame long, so a position in `features` is a mel bin number. On equal
    // weights the lower bin is kept, as max_element does.
    std::int64_t heaviest = 0;
    for (std::int64_t k = 1; k < Fbank::bins; ++k)
        if (fbank.melBank()[k * Fbank::columns + 32] > fbank.melBank()[heaviest * Fbank::columns + 32]) heaviest = k;
    EXPECT_EQ(loudest, heaviest);
    EXPECT_GT(features[loudest], features[0] + 10);
}

TEST(Fbank, FramesArePreEmphasisedOnTheirOwn) {
    // Sample 159 lies in the first frame only; the second frame must not see
    // it through pre-emphasis.
    std::vector<float> quiet = tone(440, 560);
    std::vector<float> loud = quiet;
    loud[159] = 0.9f;
    const Fbank fbank;
    const std::vector<float> a = fbank.features(quiet);
    const std::vector<float> b = fbank.features(loud);
    // The first 80 values are the first frame. They must differ, or the changed sample would prove
    // nothing about the second.
    EXPECT_NE(std::vector<float>(a.begin(), a.begin() + 80), std::vector<float>(b.begin(), b.begin() + 80));
    EXPECT_EQ(std::vector<float>(a.begin() + 80, a.end()), std::vector<float>(b.begin() + 80, b.end()));
}

} // namespace
} // namespace tarnix
