#include <gtest/gtest.h>

#include "media/sample_choice.h"

namespace tarnix {
namespace {

using Sample = SampleChoice::Sample;

TEST(SampleChoice, PrefersASyncSampleInsideTheWindow) {
    EXPECT_EQ(SampleChoice::pickSample({{9.8, true}, {10.0, false}}, std::nullopt, 10.0, 0.25), 9.8);
    // Sync samples 0.48 apart: 0.96 serves 0.9 ahead of the nearer 0.88.
    std::vector<Sample> samples;
    for (int i = 0; i < 40; ++i) samples.push_back({i * 0.04, i % 12 == 0});
    EXPECT_DOUBLE_EQ(*SampleChoice::pickSample(samples, std::nullopt, 0.9, 0.5), 0.96);
    // Two sync samples equally near: the earlier.
    EXPECT_EQ(SampleChoice::pickSample({{0.4, true}, {0.6, true}}, std::nullopt, 0.5, 0.5), 0.4);
    // Without a sync sample, the choice falls back to the plain times.
    EXPECT_EQ(SampleChoice::pickSample({{0.4, false}, {0.52, false}}, std::nullopt, 0.5, 0.5), 0.4);
}

TEST(SampleChoice, PickTimePrefersAtOrBeforeTheTarget) {
    struct Case {
        std::vector<double> times;
        std::optional<double> after;
        double target, window;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {{0.9, 1.05}, std::nullopt, 1.0, 0.5, 0.9}, // before wins even when farther
        {{0.75}, std::nullopt, 1.0, 0.25, std::nullopt}, // exactly a window away is outside
        {{1.1, 1.2}, std::nullopt, 1.0, 0.5, 1.1}, // the earliest after
        {{0.9, 1.1}, 0.9, 1.0, 0.5, 1.1}, // the previous choice is excluded
        {{}, std::nullopt, 1.0, 0.5, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SampleChoice::pickTime(c.times, c.after, c.target, c.window), c.expected);
}

TEST(SampleChoice, NearestTime) {
    EXPECT_EQ(SampleChoice::nearestTime({0.8, 1.1, 1.3}, std::nullopt, 1.0, 0.5), 1.1);
    EXPECT_EQ(SampleChoice::nearestTime({0.9, 1.1}, std::nullopt, 1.0, 0.5), 0.9);
    EXPECT_EQ(SampleChoice::nearestTime({0.9, 1.1}, 0.9, 1.0, 0.5), 1.1);
    EXPECT_EQ(SampleChoice::nearestTime({2.0}, std::nullopt, 1.0, 0.5), std::nullopt);
}

} // namespace
} // namespace tarnix
