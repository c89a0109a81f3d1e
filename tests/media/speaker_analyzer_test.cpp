/*
 * Checks the fixed rules around speaker analysis: how the scores of a frame become one class,
 * which local speakers a class names, which sizes an analyzer has by default, and how turns
 * compare and hash. No model runs; plain arrays and a stub analyzer supply the input.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "media/speaker_analyzer.h"

namespace tarnix {
namespace {

TEST(SpeakerSegmentation, ReadsTheClassOfAFrame) {
    const float equal[7] = {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
    // A tie goes to the lowest index, so seven equal scores give 0 and the pair at 1 and 4 gives
    // 1.
    EXPECT_EQ(SpeakerSegmentation::frameClass(equal, 7), 0);
    const float tied[7] = {0, 0.9f, 0, 0, 0.9f, 0, 0};
    EXPECT_EQ(SpeakerSegmentation::frameClass(tied, 7), 1);
    const float last[7] = {0, 0, 0, 0, 0, 0, 2};
    EXPECT_EQ(SpeakerSegmentation::frameClass(last, 7), 6);
}

TEST(SpeakerSegmentation, PowersetNamesTheLocalSpeakers) {
    using Speakers = std::vector<std::int64_t>;
    EXPECT_EQ(SpeakerSegmentation::activeSpeakers(0), Speakers{});
    EXPECT_EQ(SpeakerSegmentation::activeSpeakers(3), Speakers{2});
    EXPECT_EQ(SpeakerSegmentation::activeSpeakers(5), (Speakers{0, 2}));
    EXPECT_EQ(SpeakerSegmentation::activeSpeakers(6), (Speakers{1, 2}));
    // Seven classes end at 6, and a class past the end names nobody instead of failing.
    EXPECT_EQ(SpeakerSegmentation::activeSpeakers(7), Speakers{});
    EXPECT_EQ(SpeakerSegmentation::frameStep * SpeakerSegmentation::sampleRate, 270);
}

// Leaves windowSamples, embeddingFrames and embeddingDimension alone, so that the test below reads
// the base class's values.
struct MinimalAnalyzer : SpeakerAnalyzer {
    std::string name() const override { return "minimal"; }
    std::int64_t frames() const override { return 589; }
    std::int64_t classes() const override { return 7; }
    std::vector<float> segment(const std::vector<float>&) const override { return {}; }
    std::vector<float> embedSpeaker(const std::vector<float>&, const std::vector<float>&) const override { return {}; }
    std::optional<SpeakerPLDA> plda() const override { return std::nullopt; }
};

TEST(SpeakerAnalyzer, DefaultsToTheShippedModelSizes) {
    const MinimalAnalyzer analyzer;
    EXPECT_EQ(analyzer.windowSamples(), 160000);
    EXPECT_EQ(analyzer.embeddingFrames(), 998);
    EXPECT_EQ(analyzer.embeddingDimension(), 256);
}

TEST(DiarizedTurn, EqualTurnsHashAlike) {
    const DiarizedTurn turn{1.5, 3.25, 2, {0.5f, -0.25f}};
    DiarizedTurn other = turn;
    EXPECT_EQ(turn, other);
    EXPECT_EQ(std::hash<DiarizedTurn>{}(turn), std::hash<DiarizedTurn>{}(other));
    // Only the sign of one embedding value changes, so equality has to look inside the embedding,
    // and the set keeps two of its three entries.
    other.embedding[1] = 0.25f;
    EXPECT_NE(turn, other);
    EXPECT_EQ(std::unordered_set<DiarizedTurn>({turn, other, turn}).size(), 2u);
}

} // namespace
} // namespace tarnix
