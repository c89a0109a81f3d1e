/*
 * Checks that a vector model is identified by its name and dimension together, that vector
 * families are read from exact texts, and that durations convert to seconds and milliseconds.
 */
#include <gtest/gtest.h>

#include "domain/base/duration.h"
#include "domain/footage/vector_model.h"

namespace tarnix {
namespace {

TEST(VectorModel, NameAndDimensionBothCount) {
    EXPECT_NE((VectorModel{"ViT-B-16-SigLIP-256", 768}), (VectorModel{"ViT-B-16-SigLIP-256", 512}));
    EXPECT_EQ((VectorModel{"ViT-B-16-SigLIP-256", 768}), (VectorModel{"ViT-B-16-SigLIP-256", 768}));
    EXPECT_EQ((VectorModel{"ViT-B-16-SigLIP-256", embeddingDimension}.description()), "ViT-B-16-SigLIP-256 (768-d)");
    EXPECT_EQ((VectorModel{"", 512}.description()), " (512-d)");
}

// Other case, a plural or a leading space gives no family, and the text is not trimmed first.
TEST(VectorModel, FamiliesReadOnlyTheirExactTexts) {
    EXPECT_EQ(vectorFamilyFromText("frame"), VectorFamily::frame);
    EXPECT_EQ(vectorFamilyFromText("sentence"), VectorFamily::sentence);
    EXPECT_EQ(toText(VectorFamily::sentence), "sentence");
    for (const char* text : {"Frame", "frames", "", " frame"}) EXPECT_FALSE(vectorFamilyFromText(text)) << text;
}

TEST(Duration, SecondsAndMilliseconds) {
    using namespace std::chrono_literals;
    EXPECT_EQ(seconds(1500ms), 1.5);
    EXPECT_EQ(milliseconds(1500ms), 1500);
    EXPECT_EQ(seconds(0ns), 0);
    EXPECT_EQ(milliseconds(0ns), 0);
    EXPECT_EQ(seconds(-250ms), -0.25);
    // The comparison is exact. 10,800,000,000,001 ns fits a double without loss, so a single
    // division by 1e9 rounds to the same double as the literal.
    EXPECT_EQ(seconds(3h + 1ns), 10800.000000001);
}

} // namespace
} // namespace tarnix
