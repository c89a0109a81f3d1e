/*
 * Loads speaker models from a folder and checks the sizes they report against the sizes of what
 * they return, including a model whose output falls short.
 */
#include <gtest/gtest.h>

#include "media/embed/embedder_error.h"
#include "model_fixtures.h"
#include "platform/torch_speaker_analyzer.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

TEST(TorchSpeakerAnalyzer, LoadsThePairFromTheDiarizationFolder) {
    // The top folder holds the segmentation model alone.
    const auto analyzer = TorchSpeakerAnalyzer::load(testing::testModels() / "speakers", nullptr);
    ASSERT_NE(analyzer, nullptr);
    EXPECT_EQ(analyzer->name(), "wespeaker-resnet34-lm");
    EXPECT_EQ(analyzer->frames(), 293);
    EXPECT_EQ(analyzer->classes(), 7);
    EXPECT_EQ(analyzer->windowSamples(), 160000);
    EXPECT_EQ(analyzer->plda(), std::nullopt);
    // One flat run of logits, frames times classes: 293 * 7 = 2051.
    EXPECT_EQ(analyzer->segment(std::vector<float>(160000, 0.25f)).size(), 2051u);
    // The features are 998 rows of 80 values, flattened, with one weight for each of the 293
    // segmentation frames.
    EXPECT_EQ(analyzer->embedSpeaker(std::vector<float>(998 * 80, 1), std::vector<float>(293, 1)).size(), 256u);
}

TEST(TorchSpeakerAnalyzer, ShortLogitsFail) {
    const auto analyzer = TorchSpeakerAnalyzer::load(testing::testModels() / "short-logits", nullptr);
    ASSERT_NE(analyzer, nullptr);
    // Loading succeeds with the declared frame count; the mismatch shows only once segment runs
    // the model.
    EXPECT_EQ(analyzer->frames(), 589);
    try {
        analyzer->segment(std::vector<float>(100, 0));
        ADD_FAILURE() << "588 frames passed for 589";
    } catch (const EmbedderError& error) {
        // 4123 is 589 * 7, the size expected from the declared frames; 588 frames give 4116.
        EXPECT_STREQ(error.what(), "Bad model output: speaker model gave no logits of 4123");
    }
}

TEST(TorchSpeakerAnalyzer, AbsentWithoutModels) {
    const testing::TempDir dir;
    EXPECT_EQ(TorchSpeakerAnalyzer::load(dir.path(), nullptr), nullptr);
}

} // namespace
} // namespace tarnix
