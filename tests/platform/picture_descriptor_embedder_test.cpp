/*
 * Checks the picture embedder on drawn scenes: a scene moved by a few pixels must stay close to
 * itself, a different scene must fall far away, and equal input must give an equal vector. The
 * scenes come from a seeded generator, so the same arguments draw the same picture again. A second
 * test pins the answers for texts and for a picture of one flat colour.
 */
#include <gtest/gtest.h>

#include <random>

#include "media/embed/embedding_similarity.h"
#include "platform/picture_descriptor_embedder.h"

namespace tarnix {
namespace {

// A drawn scene: a sky-to-ground gradient with a disc and a bar, at a given
// horizontal shift, with a little sensor noise.
Picture scene(int kind, int shift, unsigned seed) {
    constexpr std::int64_t width = 640, height = 360;
    std::mt19937 noise(seed);
    std::uniform_int_distribution<int> grain(-4, 4);
    std::vector<std::uint8_t> rgba(width * height * 4, 255);
    for (std::int64_t y = 0; y < height; ++y)
        for (std::int64_t x = 0; x < width; ++x) {
            int r, g, b;
            if (kind == 0) {
                r = 60 + static_cast<int>(y / 3), g = 110 + static_cast<int>(y / 4), b = 230 - static_cast<int>(y / 2);
                const auto dx = x - 300 - shift, dy = y - 150;
                // The disc has its centre at x = 300 + shift, y = 150 and a radius of 60. The
                // gradient depends on y alone, so a shift moves just the disc and the bar.
                if (dx * dx + dy * dy < 60 * 60) r = 240, g = 200, b = 40;
                if (y > 260 && x > 100 + shift && x < 500 + shift) r = 40, g = 90, b = 30;
            } else {
                r = 30 + static_cast<int>(x / 5), g = 20, b = 40 + static_cast<int>(x / 8);
                // Cells of 40 pixels alternate: pixel (45, 10) gives 1 + 0, odd, and keeps the
                // gradient, while (45, 50) gives 1 + 1, even, and turns light.
                if ((x / 40 + y / 40) % 2 == 0) r = 200, g = 190, b = 180;
            }
            std::uint8_t* pixel = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
            pixel[0] = static_cast<std::uint8_t>(std::clamp(r + grain(noise), 0, 255));
            pixel[1] = static_cast<std::uint8_t>(std::clamp(g + grain(noise), 0, 255));
            pixel[2] = static_cast<std::uint8_t>(std::clamp(b + grain(noise), 0, 255));
        }
    return Picture(width, height, std::move(rgba));
}

TEST(PictureDescriptorEmbedder, StaticShotIsNearAndHardCutIsFar) {
    const PictureDescriptorEmbedder embedder;
    const std::vector<float> first = embedder.embedPicture(scene(0, 0, 1));
    // Both shift and seed differ from the first scene, so the closeness has to survive a small
    // movement and new noise.
    const std::vector<float> later = embedder.embedPicture(scene(0, 3, 2));
    const std::vector<float> cut = embedder.embedPicture(scene(1, 0, 3));
    ASSERT_EQ(first.size(), 768u);
    EXPECT_NEAR(embeddingSimilarity(first, first), 1, 1e-5);
    EXPECT_GT(embeddingSimilarity(first, later), 0.97);
    EXPECT_LT(embeddingSimilarity(first, cut), 0.5);
    EXPECT_EQ(embedder.embedPicture(scene(0, 0, 1)), first) << "the descriptor is deterministic";
}

TEST(PictureDescriptorEmbedder, TextsGiveNoEvidence) {
    const PictureDescriptorEmbedder embedder;
    EXPECT_EQ(embedder.embedText("a red car"), std::vector<float>(768, 0));
    EXPECT_EQ(embedder.name(), "tarnix-picture-descriptor-1");
    EXPECT_EQ(embedder.dimension(), 768);
    // One flat colour has no contrast to describe. A NaN from dividing by a zero spread would fail
    // the comparison below.
    const std::vector<float> flat = embedder.embedPicture(Picture(8, 5, 0, 0, 0));
    EXPECT_NEAR(embeddingSimilarity(flat, flat), 1, 1e-5);
}

} // namespace
} // namespace tarnix
