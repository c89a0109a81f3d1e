/*
 * Checks that a studio never holds vectors from two models within one family. A model is recorded
 * first and vectors are stored afterwards. The record can be replaced while no vectors exist, and
 * is fixed once they do. The second test opens the same database twice to play two processes, and
 * shows that the check is made again when vectors are written, not only when a model is recorded.
 */
#include <gtest/gtest.h>

#include "store/shots.h"
#include "store/transcript_vectors.h"
#include "store/transcripts.h"
#include "store/vector_models.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct VectorModelsTest : ::testing::Test {
    StudioFixture studio;
    ClipID clip = studio.addClip(studio.addProject(), "/m/a.mov");

    // Takes the store as a parameter, so the caller chooses which connection does the writing.
    void storeFrames(StudioStore& store) {
        writeRerankFrames(store, clip, {Frame{1, 1, std::vector<float>(768)}}, {}, std::nullopt, 2);
    }
};

TEST_F(VectorModelsTest, HeldModelStaysWhileItsVectorsAreStored) {
    EXPECT_EQ(vectorModel(*studio.store, VectorFamily::frame), std::nullopt);
    storeFrames(*studio.store); // frames before any record: the first record is taken as it comes
    EXPECT_EQ(recordVectorModel(*studio.store, VectorFamily::frame, "siglip", 768), std::nullopt);
    EXPECT_EQ(recordVectorModel(*studio.store, VectorFamily::frame, "siglip", 768), std::nullopt);
    const VectorModel held{"siglip", 768};
    // No value means the record was accepted; otherwise the model already held comes back. A
    // different size alone is enough to be refused, and so is a different name alone.
    EXPECT_EQ(recordVectorModel(*studio.store, VectorFamily::frame, "siglip", 512), held);
    EXPECT_EQ(recordVectorModel(*studio.store, VectorFamily::frame, "clip", 768), held);
    EXPECT_EQ(vectorModel(*studio.store, VectorFamily::frame), held);

    // Frames in the older one-row table count as stored vectors too.
    studio.sql->run("DELETE FROM frame_span");
    studio.sql->run("INSERT INTO frame (clip_id, time, embedding) VALUES (?, 0, x'00')", {clip});
    EXPECT_EQ(recordVectorModel(*studio.store, VectorFamily::frame, "clip", 768), held);
    // With both frame tables empty nothing ties the studio to the old model, so the next record
    // replaces it.
    studio.sql->run("DELETE FROM frame");
    EXPECT_EQ(recordVectorModel(*studio.store, VectorFamily::frame, "clip", 768), std::nullopt);
    EXPECT_EQ(vectorModel(*studio.store, VectorFamily::frame), (VectorModel{"clip", 768}));
    EXPECT_EQ(vectorModel(*studio.store, VectorFamily::sentence), std::nullopt);
}

// Two processes record different models before either has stored a vector;
// whoever stores first keeps the studio, the other is refused.
TEST_F(VectorModelsTest, TwoProcessesNeverStoreVectorsOfTwoModels) {
    // A second connection to the same file, with its own idea of the current model.
    StudioStore other(studio.path);
    EXPECT_EQ(recordVectorModel(*studio.store, VectorFamily::frame, "first", 768), std::nullopt);
    // Accepted, because no vectors are stored yet.
    EXPECT_EQ(recordVectorModel(other, VectorFamily::frame, "second", 768), std::nullopt);
    storeFrames(*studio.store);
    // The write put this connection's own model back, although the other one had recorded later.
    EXPECT_EQ(vectorModel(*studio.store, VectorFamily::frame), (VectorModel{"first", 768}));
    try {
        replaceShots(other, clip, {{{0, 2}, 1, std::vector<float>(768)}});
        // Reached only if the write did not throw.
        ADD_FAILURE() << "vectors of a second model were stored";
    } catch (const VectorModelMismatch& mismatch) {
        EXPECT_EQ(mismatch.held, (VectorModel{"first", 768}));
        EXPECT_EQ(mismatch.current, (VectorModel{"second", 768}));
        EXPECT_STREQ(mismatch.what(), "This studio was indexed by an earlier version of Tarnix. Reindex to search it.");
    }
    // The refused write must leave no shots behind.
    EXPECT_TRUE(shots(*studio.store, clip).empty());

    // The same for sentence vectors.
    const ClipID second = studio.addClip(ProjectID(1), "/m/b.mov");
    // Sentence vectors are paired with segments, so both clips need a transcript before any vector
    // can be stored.
    for (ClipID id : {clip, second}) replaceTranscript(*studio.store, id, {{id, {0, 1}, "hello", {}}}, {});
    EXPECT_EQ(recordVectorModel(other, VectorFamily::sentence, "a", 4), std::nullopt);
    EXPECT_EQ(recordVectorModel(*studio.store, VectorFamily::sentence, "b", 4), std::nullopt);
    // The roles are swapped here: the other connection recorded first and also stores first, so
    // its model wins over the later record.
    replaceTranscriptVectors(other, clip, {{1, 2, 3, 4}});
    EXPECT_THROW(replaceTranscriptVectors(*studio.store, second, {{1, 2, 3, 4}}), VectorModelMismatch);
    EXPECT_EQ(vectorModel(*studio.store, VectorFamily::sentence), (VectorModel{"a", 4}));
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM transcript_vec"), "1");
}

} // namespace
} // namespace tarnix
