/*
 * Tests finding and embedding faces with the dlib and the Torch analyzer, both held to the same
 * marked photo. The photo is decoded once and shared, and one helper compares the faces found with
 * the known boxes, whichever analyzer gave them. Tests that need the photo skip themselves where
 * it is not installed, and must do so before asking for it. The Torch analyzer is loaded from test
 * model folders, some of them made to give a zero vector or to lack the expected input.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>
#include <vector>

#include "media/embed/embedder_error.h"
#include "media/embed/embedding_similarity.h"
#include "model_fixtures.h"
#include "platform/dlib_face_analyzer.h"
#include "platform/dlib_face_finder.h"
#include "platform/torch_face_analyzer.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

// Three faces, about a quarter of the picture high, whose boxes dlib's test
// data gives: (left, top, side) in pixels of the 500 x 375 photo.
const fs::path photo = "/usr/share/doc/libdlib19.1/examples/faces/2008_002506.jpg";
struct Box {
    double left, top, side;
};
constexpr Box marked[] = {{329, 78, 109}, {224, 95, 91}, {125, 65, 90}};

// Decoded on the first call and kept for the whole run; later calls, from other threads too, read
// the same picture.
const Picture& groupPhoto() {
    static const Picture picture = testing::decodedPicture(photo);
    return picture;
}

void expectTheMarkedFaces(const std::vector<DetectedFace>& faces) {
    ASSERT_EQ(faces.size(), std::size(marked));
    for (const Box& box : marked) {
        // Faces are given in fractions of the picture, so the box centres are brought to the same
        // scale: the first lies at (329 + 54.5) / 500 = 0.767 across and (78 + 54.5) / 375 = 0.353
        // down. The tolerances come to about 25 pixels either way. The centres are at least 99
        // pixels apart across, so one face cannot match two boxes.
        const double x = (box.left + box.side / 2) / 500, y = (box.top + box.side / 2) / 375;
        const bool found = std::any_of(faces.begin(), faces.end(), [&](const DetectedFace& face) {
            return std::abs(face.x + face.width / 2 - x) < 0.05 && std::abs(face.y + face.height / 2 - y) < 0.07;
        });
        EXPECT_TRUE(found) << box.left;
    }
    for (const DetectedFace& face : faces) {
        EXPECT_NEAR(embeddingSimilarity(face.embedding, face.embedding), 1, 1e-5);
        EXPECT_GE(face.quality, 0.5);
        EXPECT_LE(face.quality, 1);
    }
}

// Face grouping picks its thresholds by the name: those of SFace for a name
// beginning with "sface", others for the rest.
TEST(FaceAnalyzers, AreNamedForTheirGroupingThresholds) {
    EXPECT_EQ(TorchFaceAnalyzer::load(testing::testModels() / "faces", nullptr, 0.08, 0.25)->name(), "sface-2021dec");
    EXPECT_EQ(DlibFaceAnalyzer(0.08, 0.25, 160, 1.6).name(), "dlib-facecrop-v1");
}

TEST(DlibFaceAnalyzer, FindsTheFacesOfAGroupPhoto) {
    if (!fs::exists(photo)) GTEST_SKIP() << "libdlib19.1's example photos are not installed";
    const DlibFaceAnalyzer analyzer(0.08, 0.25, 160, 1.6);
    const std::vector<DetectedFace> faces = analyzer.faces(groupPhoto());
    expectTheMarkedFaces(faces);
    EXPECT_EQ(faces[0].embedding.size(), 512u);
    // Two different people must not get nearly the same embedding, as they would from a model that
    // ignores its input.
    EXPECT_LT(embeddingSimilarity(faces[0].embedding, faces[1].embedding), 0.99);
    // The first argument is the least face height as a share of the picture: the tallest marked
    // box is 109 of 375 pixels, about 0.29, which passes 0.08 but not 0.5.
    EXPECT_TRUE(DlibFaceAnalyzer(0.5, 0.25, 160, 1.6).faces(groupPhoto()).empty())
        << "all faces are lower than half the picture";
    EXPECT_TRUE(analyzer.faces(Picture(320, 240, 90, 120, 200)).empty());
}

// Each thread detects with its own copy of the one detector dlib unpacks: a
// copy sharing its scratch space, or a thread left without weights, would
// find other faces or none.
TEST(DlibFaceFinder, ThreadsOfTheirOwnFindTheSameFaces) {
    if (!fs::exists(photo)) GTEST_SKIP() << "libdlib19.1's example photos are not installed";
    const auto found = [] {
        std::vector<std::array<double, 4>> boxes;
        for (const FoundFace& face : DlibFaceFinder::boxes(groupPhoto()))
            boxes.push_back({face.left, face.top, face.width, face.height});
        return boxes;
    };
    // Found on this thread first, which also decodes the photo before the others start. The
    // comparison below is exact and includes the order of the faces.
    const std::vector<std::array<double, 4>> here = found();
    ASSERT_EQ(here.size(), std::size(marked));
    std::vector<std::array<double, 4>> there[3];
    {
        // The threads are joined at the end of this block, so their results are complete before
        // they are read. Each writes to its own element and needs no lock.
        std::vector<std::jthread> threads;
        for (auto& boxes : there) threads.emplace_back([&boxes, &found] { boxes = found(); });
    }
    for (const auto& boxes : there) EXPECT_EQ(boxes, here);
}

TEST(TorchFaceAnalyzer, EmbedsAlignedCropsAtUnitLength) {
    if (!fs::exists(photo)) GTEST_SKIP() << "libdlib19.1's example photos are not installed";
    const auto analyzer = TorchFaceAnalyzer::load(testing::testModels() / "faces", nullptr, 0.08, 0.25);
    ASSERT_NE(analyzer, nullptr);
    analyzer->warmUp();
    const std::vector<DetectedFace> faces = analyzer->faces(groupPhoto());
    expectTheMarkedFaces(faces);
    EXPECT_EQ(faces[0].embedding.size(), 128u);

    // A zero vector cannot be scaled to unit length, so the face is left out rather than given an
    // embedding that compares with nothing.
    EXPECT_TRUE(
        TorchFaceAnalyzer::load(testing::testModels() / "zero-faces", nullptr, 0.08, 0.25)->faces(groupPhoto()).empty())
        << "a zero vector drops the face";
    // A folder without a face model gives a null pointer, not an exception, so callers have to
    // check the result.
    EXPECT_EQ(TorchFaceAnalyzer::load(testing::testModels(), nullptr, 0.08, 0.25), nullptr);
}

// Loading succeeds here; the missing input shows when faces are asked for. The black picture holds
// no face, so the error must come before the search and not wait for a crop to embed.
TEST(TorchFaceAnalyzer, ModelWithoutAnImageInputFailsBeforeLooking) {
    const auto analyzer = TorchFaceAnalyzer::load(testing::testModels() / "unnamed-faces", nullptr, 0.08, 0.25);
    ASSERT_NE(analyzer, nullptr);
    try {
        analyzer->faces(Picture(64, 64, 0, 0, 0));
        ADD_FAILURE() << "a model without an 'image' input ran";
    } catch (const EmbedderError& error) {
        EXPECT_STREQ(error.what(), "Bad model output: face model has no 'image' input");
    }
}

} // namespace
} // namespace tarnix
