/*
 * Checks what the Embedder base class does on top of a concrete embedder, along with the tower
 * names and the similarity function. A stub turns each picture into its width and counts its
 * calls, so a batch's order and the point where it stops can be read from plain numbers.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "media/embed/embedder.h"
#include "media/embed/embedder_error.h"
#include "media/embed/embedding_similarity.h"

namespace tarnix {
namespace {

// Embeds a picture as its width; a picture 13 wide fails.
struct WidthEmbedder : Embedder {
    // Mutable because embedPicture is const.
    mutable int calls = 0;

    std::int64_t dimension() const override { return 1; }
    std::string name() const override { return "width"; }
    std::vector<float> embedPicture(const Picture& picture) const override {
        ++calls;
        if (picture.width() == 13) throw EmbedderError::badOutput("thirteen");
        return {static_cast<float>(picture.width())};
    }
    std::vector<float> embedText(std::string_view) const override { return {0}; }
    void warmUp(EmbedderTower) const override {}
};

TEST(Embedder, EmbedsPicturesInOrderOrFailsAsAWhole) {
    WidthEmbedder embedder;
    EXPECT_TRUE(embedder.embedPictures({}).empty());
    EXPECT_EQ(embedder.calls, 0);

    const std::vector<std::vector<float>> expected{{2}, {5}, {3}};
    EXPECT_EQ(embedder.embedPictures({Picture(2, 1, 0, 0, 0), Picture(5, 1, 0, 0, 0), Picture(3, 1, 0, 0, 0)}),
              expected);
    try {
        // The exception from the second picture passes through unchanged, and the vector already
        // made for the first is not returned.
        embedder.embedPictures({Picture(2, 1, 0, 0, 0), Picture(13, 1, 0, 0, 0), Picture(3, 1, 0, 0, 0)});
        ADD_FAILURE() << "a failing picture gave vectors";
    } catch (const EmbedderError& error) {
        EXPECT_STREQ(error.what(), "Bad model output: thirteen");
    }
    // Three calls for the good batch and two for the failing one: the picture after the 13 wide
    // one is never embedded.
    EXPECT_EQ(embedder.calls, 5);
    EXPECT_EQ(embedder.batchSize(), 1);
    EXPECT_EQ(embedder.templateSet(), "generic");
}

TEST(Embedder, TowersReadAndWriteTheirTexts) {
    EXPECT_EQ(toText(EmbedderTower::image), "image");
    EXPECT_EQ(embedderTowerFromText("text"), EmbedderTower::text);
    // Matching is case-sensitive, and unknown text gives no value instead of throwing.
    EXPECT_EQ(embedderTowerFromText("Image"), std::nullopt);
}

TEST(EmbeddingSimilarity, IsTheDotProductOrMinusOne) {
    EXPECT_NEAR(embeddingSimilarity({0.6f, 0.8f}, {0.6f, 0.8f}), 1, 1e-6);
    // 4 - 10 + 18 = 12, so inputs are neither normalized nor the result clamped to 1.
    EXPECT_NEAR(embeddingSimilarity({1, 2, 3}, {4, -5, 6}), 12, 1e-6);
    // Vectors of different lengths, or with no elements, give -1.
    EXPECT_EQ(embeddingSimilarity({1, 0}, {1, 0, 0}), -1);
    EXPECT_EQ(embeddingSimilarity({}, {}), -1);
    EXPECT_EQ(embeddingSimilarity({1}, {}), -1);
}

} // namespace
} // namespace tarnix
