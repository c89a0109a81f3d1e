/*
 * Checks how image and text models are paired by name, and that an embedder built from such a pair
 * gives vectors of the expected length. Each embedder takes a pair found by modelPair and a folder
 * for tokenizer resources, which is the test model folder itself save in the last test. Where
 * batches succeed, they are held against the same pictures embedded one at a time, so embedPicture
 * serves as the reference for embedPictures.
 */
#include <gtest/gtest.h>

#include "media/embed/embedder_error.h"
#include "model_fixtures.h"
#include "platform/torch_embedder.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

// Only red varies: every seventh pixel in reading order gets the level and the others 20, while
// green, blue and alpha stay 255. The count runs on across rows, so at width 64 (64 % 7 = 1) the
// stripes slant one pixel left per row.
Picture stripes(std::int64_t width, std::int64_t height, std::uint8_t level) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4), 255);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = (i / 4) % 7 == 0 ? level : 20;
    return Picture(width, height, std::move(rgba));
}

TEST(TorchEmbedder, FindsTheFirstCompletePair) {
    const testing::TempDir dir;
    fs::create_directories(dir / "A-image.tsmodel");
    fs::create_directories(dir / "B-image.tsmodel");
    fs::create_directories(dir / "B-text.tsmodel");
    fs::create_directories(dir / "C-image.tsmodel");
    fs::create_directories(dir / "C-text.tsmodel");
    // A has no text model, so the search passes on to B; C is complete too but comes later in the
    // list.
    const auto pair = TorchEmbedder::modelPair({"A", "B", "C"}, dir.path());
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->image, dir / "B-image.tsmodel");
    EXPECT_EQ(pair->text, dir / "B-text.tsmodel");
    EXPECT_EQ(TorchEmbedder::modelPair({"A"}, dir.path()), std::nullopt);
}

TEST(TorchEmbedder, SigLIPPairTakesItsShapesFromTheMetadata) {
    const fs::path models = testing::testModels();
    const TorchEmbedder embedder(
        *TorchEmbedder::modelPair({TorchEmbedder::sigLIPNames.begin(), TorchEmbedder::sigLIPNames.end()}, models),
        nullptr, models);
    EXPECT_EQ(embedder.name(), "ViT-B-16-SigLIP-256");
    EXPECT_EQ(embedder.dimension(), 512);
    EXPECT_EQ(embedder.templateSet(), "raw");
    EXPECT_EQ(embedder.batchSize(), 1);
    EXPECT_EQ(embedder.embedText("a red car").size(), 512u);

    embedder.warmUp(EmbedderTower::image);
    const std::vector<Picture> pictures{stripes(64, 48, 250), stripes(40, 90, 90), stripes(32, 32, 10)};
    const std::vector<std::vector<float>> batch = embedder.embedPictures(pictures);
    ASSERT_EQ(batch.size(), 3u);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::vector<float> one = embedder.embedPicture(pictures[i]);
        ASSERT_EQ(one.size(), 512u);
        for (std::size_t k = 0; k < one.size(); ++k) ASSERT_NEAR(batch[i][k], one[k], 1e-5) << i;
    }
    // Without this, a model that ignored its input would pass the comparison above.
    EXPECT_NE(batch[0], batch[1]);
    EXPECT_TRUE(embedder.embedPictures({}).empty());
}

TEST(TorchEmbedder, UndeclaredShapesFallBack) {
    const fs::path models = testing::testModels();
    const TorchEmbedder embedder(*TorchEmbedder::modelPair({"PE-Core-B-16"}, models), nullptr, models);
    EXPECT_EQ(embedder.dimension(), 768);
    EXPECT_EQ(embedder.templateSet(), "generic");
    embedder.warmUp(EmbedderTower::text);
    EXPECT_EQ(embedder.embedText("a dog").size(), 768u);
}

TEST(TorchEmbedder, OutputOfTheWrongLengthFailsAsForOnePicture) {
    const fs::path models = testing::testModels();
    const TorchEmbedder embedder(*TorchEmbedder::modelPair({"Wrong"}, models), nullptr, models);
    const std::vector<Picture> pictures{stripes(32, 32, 200), stripes(64, 48, 30), stripes(40, 90, 90)};
    // The message must give the length per picture: for three pictures still 768, not 3 * 768 =
    // 2304.
    for (std::size_t count : {1u, 3u}) {
        try {
            embedder.embedPictures({pictures.begin(), pictures.begin() + static_cast<std::ptrdiff_t>(count)});
            ADD_FAILURE() << "768 numbers passed for 512 in a batch of " << count;
        } catch (const EmbedderError& error) {
            EXPECT_STREQ(error.what(), "Bad model output: expected 512 got 768") << "a batch of " << count;
        }
    }
}

TEST(TorchEmbedder, ModelThatGivesOneVectorPerBatchIsAskedPictureByPicture) {
    const fs::path models = testing::testModels();
    const TorchEmbedder embedder(*TorchEmbedder::modelPair({"OneVector"}, models), nullptr, models);
    const std::vector<Picture> pictures{stripes(64, 48, 250), stripes(40, 90, 90), stripes(32, 32, 10)};
    const std::vector<std::vector<float>> batch = embedder.embedPictures(pictures);
    ASSERT_EQ(batch.size(), pictures.size());
    // Compared exactly, where the SigLIP batch above is allowed 1e-5: a picture run by itself
    // takes the same computation either way.
    for (std::size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(batch[i], embedder.embedPicture(pictures[i])) << i;
}

TEST(TorchEmbedder, MissingTokenizerResourcesFailTheBuild) {
    const testing::TempDir empty;
    const fs::path models = testing::testModels();
    // The pair is found in the test models, so the empty resource folder is what makes the
    // constructor throw.
    EXPECT_THROW(TorchEmbedder(*TorchEmbedder::modelPair({"PE-Core-B-16"}, models), nullptr, empty.path()),
                 EmbedderError);
}

} // namespace
} // namespace tarnix
