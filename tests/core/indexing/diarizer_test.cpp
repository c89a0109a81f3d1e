/*
 * Checks speaker diarization from raw samples to numbered, timed turns, with a fake analyzer
 * standing in for a model so that results can be worked out by hand. Tests paint sample levels
 * into a clip, Diarizer hands windows of it to the fake, and the fake turns levels into class
 * scores and then voice embeddings. The fake keeps state between these two calls, so embeddings
 * must be asked for before the next window is segmented. Its counters and recorded weights let
 * tests check what Diarizer requested as well as what it returned. The frame activity, turn
 * merging and clustering steps are also tested directly, without audio.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "core/indexing/diarizer.h"

namespace tarnix {
namespace {

using Floats = std::vector<float>;
using ::testing::ElementsAre;

// Reads who speaks from the samples themselves: a sample of 0.3 at a
// frame's centre is voice A, 0.6 voice B, 0.9 both, anything else silence. A voice's
// embedding is its own axis, so the fake also remembers the classes of the
// window it segmented last.
class LevelSpeakers final : public SpeakerAnalyzer {
public:
    // The analyzer's methods are const, so what the fake records about its calls has to be
    // mutable.
    mutable std::vector<std::int64_t> segmentedSizes;
    mutable std::int64_t embeddings = 0;
    mutable std::vector<Floats> weightsSeen;
    bool failEmbedding = false;
    // Empty by default, which makes Diarizer cluster by its own options; a test fills it to switch
    // to PLDA.
    std::optional<SpeakerPLDA> parameters;

    std::string name() const override { return "levels"; }
    std::int64_t windowSamples() const override { return 160000; }
    std::int64_t frames() const override { return 589; }
    std::int64_t classes() const override { return 7; }
    Floats segment(const Floats& window) const override {
        segmentedSizes.push_back(static_cast<std::int64_t>(window.size()));
        Floats scores(static_cast<std::size_t>(frames() * classes()), 0.0f);
        lastClasses_.assign(static_cast<std::size_t>(frames()), 0);
        for (std::int64_t f = 0; f < frames(); ++f) {
            // Frames step by 270 samples and the first is centred near sample 495. The last one,
            // 588, reads sample 159255, still inside a 160000-sample window.
            const float level = window[static_cast<std::size_t>(f * 270 + 495)];
            // Class 4 means the first two speakers at once, which is how Diarizer::activity
            // decodes it. The 0.05 tolerance avoids exact float comparison and is far below the
            // 0.3 between levels.
            const std::int64_t cls = std::abs(level - 0.3f) < 0.05f   ? 1
                                     : std::abs(level - 0.6f) < 0.05f ? 2
                                     : std::abs(level - 0.9f) < 0.05f ? 4
                                                                      : 0;
            lastClasses_[f] = cls;
            scores[f * classes() + cls] = 1;
        }
        return scores;
    }
    Floats embedSpeaker(const Floats& features, const Floats& weights) const override {
        if (failEmbedding) throw std::runtime_error("no voice");
        EXPECT_EQ(features.size(), 998u * 80u);
        ++embeddings;
        weightsSeen.push_back(weights);
        Floats vector(3, 0.0f);
        // The first weighted frame decides the voice, looked up in the classes of the last
        // segmented window. Class 1 gives axis 0 and everything else axis 1, so a speaker heard
        // only in overlap counts as voice B.
        for (std::size_t f = 0; f < weights.size(); ++f)
            if (weights[f] > 0) {
                vector[lastClasses_[f] == 1 ? 0 : 1] = 2; // not unit length, as a model gives it
                break;
            }
        return vector;
    }
    std::optional<SpeakerPLDA> plda() const override { return parameters; }

private:
    mutable std::vector<std::int64_t> lastClasses_;
};

// Each entry is start second, end second and level at 16000 samples a second, with the end
// excluded. Spans must lie within the clip, since the writes are not bounds-checked; where spans
// overlap, the later one wins.
Floats clip(double seconds, const std::vector<std::tuple<double, double, float>>& speech) {
    Floats samples(static_cast<std::size_t>(seconds * 16000), 0.0f);
    for (const auto& [from, to, level] : speech)
        for (auto i = static_cast<std::size_t>(from * 16000); i < static_cast<std::size_t>(to * 16000); ++i)
            samples[i] = level;
    return samples;
}

TEST(Diarizer, TwoVoicesTakeTurns) {
    const auto speakers = std::make_shared<LevelSpeakers>();
    const Diarizer diarizer(speakers, DiarizationOptions::speakerStage());
    const std::vector<DiarizedTurn> turns = diarizer.diarize(clip(20, {{1, 6, 0.3f}, {8, 13, 0.6f}, {15, 18, 0.3f}}));
    ASSERT_EQ(turns.size(), 3u);
    const double starts[] = {1, 8, 15};
    const double ends[] = {6, 13, 18};
    const std::int64_t numbers[] = {0, 1, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        // A frame step is 270 / 16000 = 0.016875 s, so the tolerance allows just under three
        // frames.
        EXPECT_NEAR(turns[i].start, starts[i], 0.05) << i;
        EXPECT_NEAR(turns[i].end, ends[i], 0.05) << i;
        EXPECT_EQ(turns[i].speaker, numbers[i]) << i;
        ASSERT_EQ(turns[i].embedding.size(), 3u);
    }
    // The fake returned a vector of length 2, so a 1 here shows that Diarizer normalised it.
    EXPECT_THAT(turns[0].embedding, ElementsAre(1, 0, 0));
    EXPECT_THAT(turns[1].embedding, ElementsAre(0, 1, 0));
    // Eleven windows of ten seconds, one second apart.
    EXPECT_EQ(speakers->segmentedSizes.size(), 11u);
}

// PLDA space as the embedding space scaled up, so that its distances
// decide as plain ones would.
SpeakerPLDA scaledPLDA() {
    SpeakerPLDA plda;
    plda.dimension = 3;
    plda.ldaDimension = 3;
    plda.mean1 = plda.mean2 = plda.mu = {0, 0, 0};
    plda.lda = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    plda.tr = {10, 0, 0, 0, 10, 0, 0, 0, 10};
    plda.psi = {50, 50, 50};
    plda.threshold = 0.7f;
    plda.fa = 0.3f;
    plda.fb = 17;
    return plda;
}

TEST(Diarizer, WithPLDAItsThresholdStartsTheClustering) {
    // Where PLDA is present the two thresholds point opposite ways, so the result shows which one
    // was used. A threshold of 2.0 merges the two perpendicular voices, while 0.7 keeps them
    // apart.
    const struct {
        const char* name;
        std::optional<float> pldaThreshold;
        float clusterThreshold;
        std::set<std::int64_t> voices;
    } cases[] = {
        {"without PLDA the options merge", std::nullopt, 2.0f, {0}},
        {"variational Bayes keeps two voices apart", 0.7f, 2.0f, {0, 1}},
        {"one initial cluster stays one", 2.0f, 0.7f, {0}},
    };
    for (const auto& row : cases) {
        const auto speakers = std::make_shared<LevelSpeakers>();
        if (row.pldaThreshold) {
            speakers->parameters = scaledPLDA();
            speakers->parameters->threshold = *row.pldaThreshold;
        }
        DiarizationOptions options = DiarizationOptions::speakerStage();
        options.clusterThreshold = row.clusterThreshold;
        const std::vector<DiarizedTurn> turns =
            Diarizer(speakers, options).diarize(clip(20, {{1, 6, 0.3f}, {8, 13, 0.6f}, {15, 18, 0.3f}}));
        // Collects distinct speaker numbers, so the check does not depend on how many turns each
        // voice has.
        std::set<std::int64_t> voices;
        for (const DiarizedTurn& turn : turns) voices.insert(turn.speaker);
        EXPECT_EQ(voices, row.voices) << row.name;
    }
}

TEST(Diarizer, HalfASecondIsTheShortestClip) {
    const auto speakers = std::make_shared<LevelSpeakers>();
    const Diarizer diarizer(speakers);
    // 7999 samples is one short of 0.5 s at 16000 a second, and the clip is turned away before the
    // analyzer is called at all.
    EXPECT_TRUE(diarizer.diarize(Floats(7999, 0.3f)).empty());
    EXPECT_TRUE(speakers->segmentedSizes.empty());
    const std::vector<DiarizedTurn> turns = diarizer.diarize(Floats(8000, 0.3f));
    EXPECT_THAT(speakers->segmentedSizes, ElementsAre(160000));
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].speaker, 0);
    // Frames 0 to 27 have their centres in the clip. The centre of frame 28 is at 28 * 0.016875 +
    // 0.03096875 = 0.503 s, so a turn ended there would overrun the 0.5 s of audio.
    EXPECT_LE(turns[0].end, 0.5); // never past the clip
}

TEST(Diarizer, WindowsCoverTheClipAndPadTheLast) {
    const auto speakers = std::make_shared<LevelSpeakers>();
    const Diarizer diarizer(speakers);
    diarizer.diarize(Floats(160000, 0.0f));
    EXPECT_EQ(speakers->segmentedSizes.size(), 1u);
    speakers->segmentedSizes.clear();
    // A single sample beyond the first window is enough to need a second one.
    diarizer.diarize(Floats(160001, 0.0f));
    EXPECT_EQ(speakers->segmentedSizes.size(), 2u);
    EXPECT_EQ(speakers->embeddings, 0); // nobody spoke
}

TEST(Diarizer, ShortLoneSpeechIsEmbeddedWithEveryFrameOfTheSpeaker) {
    // Frames are 270 samples apart. Voice A speaks alone in the clean
    // frames and over voice B in five more.
    const struct {
        // Nine and ten sit on either side of the limit for using lone speech only. With 9 clean
        // frames the 5 overlapped ones are added, giving a weight of 14; with 10 they are left out
        // and the weight stays 10.
        std::int64_t cleanFrames;
        bool onlyClean;
    } cases[] = {{9, false}, {10, true}};
    for (const auto& row : cases) {
        const auto speakers = std::make_shared<LevelSpeakers>();
        const Diarizer diarizer(speakers);
        Floats samples(160000, 0.0f);
        // Setting just the centre sample is enough, because the fake reads nothing else of a
        // frame.
        for (std::int64_t f = 0; f < row.cleanFrames; ++f) samples[f * 270 + 495] = 0.3f;
        for (std::int64_t f = 100; f < 105; ++f) samples[f * 270 + 495] = 0.9f;
        diarizer.diarize(samples);
        ASSERT_EQ(speakers->weightsSeen.size(), 2u); // A, then B heard only in overlap
        float weight = 0;
        for (float value : speakers->weightsSeen[0]) weight += value;
        EXPECT_EQ(weight, static_cast<float>(row.onlyClean ? row.cleanFrames : row.cleanFrames + 5)) << row.cleanFrames;
    }
}

TEST(Diarizer, AnalyzerErrorsEndTheCall) {
    const auto speakers = std::make_shared<LevelSpeakers>();
    speakers->failEmbedding = true;
    EXPECT_THROW(Diarizer(speakers).diarize(clip(2, {{0, 1, 0.3f}})), std::runtime_error);
}

TEST(Diarizer, ActivityTakesTheFirstBestReadableScore) {
    const float nan = std::nanf("");
    // Three frames of 7 classes, the last cut short.
    const Floats scores{0, 0, 0, 0, 0.9f, 0, 0.9f, nan, 0.2f, 0.1f, 0, 0, 0, 0, nan, nan};
    EXPECT_THAT(Diarizer::activity(scores, 3, 7), ElementsAre(1, 1, 0, 1, 0, 0, 0, 0, 0));
}

TEST(Diarizer, TurnsJoinAcrossShortGapsAndShortTurnsDrop) {
    const Diarizer diarizer(std::make_shared<LevelSpeakers>(), DiarizationOptions::speakerStage());
    // Centre time of a frame in seconds. A gap of 29 frames is 0.489 s and one of 30 is 0.506 s; a
    // turn of 17 frames lasts 0.287 s and one of 18 lasts 0.304 s. The cases below thus bracket
    // both limits. In the last case two 10-frame turns, each too short alone, survive because
    // joining comes before the length check.
    const auto at = [](std::int64_t frame) { return static_cast<double>(frame) * 0.016875 + 0.03096875; };
    const struct {
        const char* name;
        std::vector<Diarizer::Turn> turns;
        std::vector<Diarizer::Turn> kept;
    } cases[] = {
        {"29 frames apart join", {{at(0), at(40), 0}, {at(69), at(100), 0}}, {{at(0), at(100), 0}}},
        {"30 frames apart stay two",
         {{at(0), at(40), 0}, {at(70), at(100), 0}},
         {{at(0), at(40), 0}, {at(70), at(100), 0}}},
        {"other speakers never join",
         {{at(0), at(40), 0}, {at(41), at(100), 1}},
         {{at(0), at(40), 0}, {at(41), at(100), 1}}},
        {"17 frames drop, 18 stay", {{at(0), at(17), 0}, {at(100), at(118), 1}}, {{at(100), at(118), 1}}},
        {"joined before measured", {{at(0), at(10), 0}, {at(20), at(30), 0}}, {{at(0), at(30), 0}}},
    };
    for (const auto& row : cases) EXPECT_EQ(diarizer.mergeTurns(row.turns), row.kept) << row.name;
}

TEST(Agglomerate, LabelsByFirstAppearance) {
    const std::vector<Floats> alternating{{0, 1}, {1, 0}, {0, 1}, {1, 0}};
    // The second argument is the smallest group that may stand by itself, the third the distance
    // threshold. With a minimum of 1 both groups stay, and {0, 1} is numbered 0 because it comes
    // first.
    EXPECT_THAT(agglomerate(alternating, 1, 0.7045655f), ElementsAre(0, 1, 0, 1));
    EXPECT_TRUE(agglomerate({}, 1, 0.5f).empty());
    // A single vector still gets label 0, though it falls short of the minimum of 5.
    EXPECT_THAT(agglomerate({{3, 4}}, 5, 0.5f), ElementsAre(0));
}

TEST(Agglomerate, SmallGroupsJoinTheNearestLargeOneOrAllBecomeOne) {
    const std::vector<Floats> identical(4, Floats{0.6f, 0.8f});
    EXPECT_THAT(agglomerate(identical, 12, 0.7045655f), ElementsAre(0, 0, 0, 0));

    const std::vector<Floats> apart{
        {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}};
    // Five perpendicular vectors form five groups of one. None reaches the minimum of 2, so there
    // is no large group to join and all share one label.
    EXPECT_THAT(agglomerate(apart, 2, 0.7045655f), ElementsAre(0, 0, 0, 0, 0));

    // A lone vector nearer the second pair than the first joins it.
    const std::vector<Floats> lone{{0.6f, 0.8f}, {1, 0}, {0.99f, 0.1f}, {0, 1}, {0.1f, 0.99f}};
    EXPECT_THAT(agglomerate(lone, 2, 0.3f), ElementsAre(0, 1, 1, 0, 0));
}

} // namespace
} // namespace tarnix
