/*
 * Loads a sentence model by folder and language and checks that its vectors have length one, that
 * blank text gives none, and that a missing model gives null.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model_fixtures.h"
#include "platform/torch_sentence_embedder.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

TEST(TorchSentenceEmbedder, GivesUnitVectorsOfTrimmedText) {
    const std::filesystem::path models = testing::testModels();
    const auto embedder = TorchSentenceEmbedder::load(models / "sentences", "en", nullptr, models);
    ASSERT_NE(embedder, nullptr);
    EXPECT_EQ(embedder->name(), "SentenceEmbedding-en");
    EXPECT_EQ(embedder->dimension(), 16);
    const auto vector = embedder->embed("the take was good");
    ASSERT_TRUE(vector);
    ASSERT_EQ(vector->size(), 16u);
    float sum = 0;
    for (float value : *vector) sum += value * value;
    EXPECT_NEAR(sum, 1, 1e-5);
    // Outer whitespace is cut before embedding, so the vector is identical; text that is blank
    // after the cut gives no vector at all.
    EXPECT_EQ(embedder->embed(" the take was good\n"), vector);
    EXPECT_EQ(embedder->embed(""), std::nullopt);
    EXPECT_EQ(embedder->embed(" \t\n"), std::nullopt);
}

TEST(TorchSentenceEmbedder, AbsentWithoutItsModel) {
    const testing::TempDir dir;
    EXPECT_EQ(TorchSentenceEmbedder::load(dir.path(), "en", nullptr, testing::testModels()), nullptr);
    // The folder does hold an English model, so this shows the language must match too.
    EXPECT_EQ(TorchSentenceEmbedder::load(testing::testModels() / "sentences", "de", nullptr, testing::testModels()),
              nullptr);
}

} // namespace
} // namespace tarnix
