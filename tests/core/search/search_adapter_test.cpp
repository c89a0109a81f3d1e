/*
 * Tests how a query adapter, a square matrix fitted from feedback, is computed, applied and kept
 * in the store. Small vectors with results that can be worked out by hand check fitAdapter and
 * applyAdapter directly. The fixture then sets up a store with one indexed and one waiting clip,
 * and trainStoredAdapter is run on feedback rows added to it. Each stored case looks at both the
 * returned matrix and what the store holds afterwards, since training that yields nothing must
 * also remove an older adapter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/search/search_adapter.h"
#include "domain/numeric/lin_alg.h"
#include "store/feedback.h"
#include "store/shots.h"
#include "store/studio_fixture.h"

namespace tarnix {
namespace {

using Floats = std::vector<float>;
using ::testing::FloatNear;
using ::testing::Pointwise;

Floats unitIn(std::size_t d, std::size_t axis, float value = 1) {
    Floats vector(d, 0.0f);
    vector[axis] = value;
    return vector;
}

// Multiplies without normalising, unlike applyAdapter, so the tests see the raw fit. The size
// comes from the vector, and the matrix must hold its square in values.
Floats times(const Floats& matrix, const Floats& vector) {
    const auto d = static_cast<std::int64_t>(vector.size());
    return LinAlg::product(matrix, d, d, vector);
}

TEST(SearchAdapter, OneSampleMovesTheQueryHalfwayToItsTarget) {
    // For a unit query the expected result is (t + lambda * q) / (1 + lambda). With lambda 1 that
    // is half of (0.6, 0.8, 1), or (0.3, 0.4, 0.5). The second probe is at right angles to q, 0.48
    // - 0.48 = 0, and so comes back unchanged.
    const Floats q{0.6f, 0.8f, 0};
    const Floats t{0, 0, 1};
    const auto w = fitAdapter({q}, {t}, 1);
    ASSERT_TRUE(w);
    EXPECT_THAT(times(*w, q), Pointwise(FloatNear(1e-5f), Floats{0.3f, 0.4f, 0.5f}));
    // A direction the feedback never saw is left as it was.
    EXPECT_THAT(times(*w, {0.8f, -0.6f, 0}), Pointwise(FloatNear(1e-5f), Floats{0.8f, -0.6f, 0}));
}

TEST(SearchAdapter, AStrongRidgeKeepsQueriesAndAWeakOneFollowsTheFeedback) {
    const std::vector<Floats> queries{unitIn(2, 0), unitIn(2, 1)};
    const std::vector<Floats> targets{unitIn(2, 1), unitIn(2, 0)};
    // By the same formula a lambda of 1000 leaves 1/1001, about 0.000999, off the diagonal, which
    // just fits the tolerance of 1e-3: a weaker ridge here would need a wider one. A lambda of
    // 0.001 gives about 0.999 there instead.
    const auto held = fitAdapter(queries, targets, 1000);
    const auto followed = fitAdapter(queries, targets, 0.001f);
    ASSERT_TRUE(held && followed);
    EXPECT_THAT(*held, Pointwise(FloatNear(1e-3f), Floats{1, 0, 0, 1}));
    EXPECT_THAT(*followed, Pointwise(FloatNear(1e-2f), Floats{0, 1, 1, 0}));
}

TEST(SearchAdapter, NoMatrixFromUnfitSamples) {
    struct Case {
        const char* name;
        std::vector<Floats> queries;
        std::vector<Floats> targets;
        float lambda;
    };
    // The last case has sound lengths but one sample for two dimensions: without a ridge the
    // second axis is undetermined and the system has no single solution.
    const Case cases[] = {
        {"no samples", {}, {}, 1},
        {"fewer targets", {{1, 0}, {0, 1}}, {{1, 0}}, 1},
        {"empty vectors", {{}}, {{}}, 1},
        {"a query of another length", {{1, 0}, {1, 0, 0}}, {{1, 0}, {0, 1}}, 1},
        {"a target of another length", {{1, 0}}, {{1}}, 1},
        {"no ridge and too few samples", {{1, 0}}, {{0, 1}}, 0},
    };
    for (const Case& c : cases) EXPECT_FALSE(fitAdapter(c.queries, c.targets, c.lambda)) << c.name;
}

TEST(SearchAdapter, ApplyingNormalisesOrLeavesAForeignVectorAlone) {
    EXPECT_THAT(applyAdapter({2, 0, 0, 2}, {3, 4}), Pointwise(FloatNear(1e-6f), Floats{0.6f, 0.8f}));
    EXPECT_THAT(applyAdapter({0, 1, 1, 0}, {1, 0}), Pointwise(FloatNear(1e-6f), Floats{0, 1}));
    // Three values do not fit a 2 by 2 matrix, so the vector must come back exactly as given, not
    // even scaled to unit length.
    const Floats foreign(3, 5.0f);
    EXPECT_EQ(applyAdapter({1, 0, 0, 1}, foreign), foreign);
    EXPECT_EQ(applyAdapter({}, {}), Floats{});
}

// Members are initialised in the order they are declared, so the studio must come first, then the
// project, the clips and their shots. Queries in the tests use axes 0 to 2 and shots axes 5 to 7,
// which keeps the effect of each feedback row on an axis of its own.
struct StoredAdapterTest : ::testing::Test {
    static constexpr std::size_t d = StudioStore::vectorValues;
    testing::StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID indexed = studio.addClip(project, "/m/a.mov");
    ClipID waiting = studio.addClip(project, "/m/b.mov");
    std::vector<Shot> shots =
        replaceShots(*studio.store, indexed, {{{0, 1}, 0, unitIn(d, 5)}, {{1, 2}, 1, unitIn(d, 6)}});
    std::vector<Shot> unindexed = replaceShots(*studio.store, waiting, {{{0, 1}, 0, unitIn(d, 7)}});

    StoredAdapterTest() { studio.sql->run("UPDATE clip SET index_state = 'indexed' WHERE id = ?", {indexed.raw}); }
};

TEST_F(StoredAdapterTest, TrainsOnPositiveRowsOfIndexedShotsAndStoresTheMatrix) {
    addFeedback(*studio.store, "dog", unitIn(d, 0), shots[0].id, true);
    addFeedback(*studio.store, "cat", unitIn(d, 1), shots[1].id, false);
    addFeedback(*studio.store, "cow", unitIn(d, 2), unindexed[0].id, true);

    const TrainedAdapter trained = trainStoredAdapter(*studio.store, std::nullopt, 1);
    ASSERT_TRUE(trained.matrix);
    EXPECT_EQ(trained.samples, 1);
    Floats halfway(d, 0.0f);
    halfway[0] = halfway[5] = 0.5f;
    EXPECT_THAT(times(*trained.matrix, unitIn(d, 0)), Pointwise(FloatNear(1e-5f), halfway));
    // The negative and the unindexed rows took no part: their queries pass unchanged.
    EXPECT_THAT(times(*trained.matrix, unitIn(d, 1)), Pointwise(FloatNear(1e-5f), unitIn(d, 1)));
    EXPECT_THAT(times(*trained.matrix, unitIn(d, 2)), Pointwise(FloatNear(1e-5f), unitIn(d, 2)));
    EXPECT_EQ(adapter(*studio.store), (Adapter{768, *trained.matrix, 1}));

    // Leaving out the only query, in any case, trains nothing and removes the stored adapter.
    EXPECT_EQ(trainStoredAdapter(*studio.store, "DOG", 1), TrainedAdapter{});
    // With "dog" left out, the one positive row remaining is on the unindexed shot, so no sample
    // is left.
    EXPECT_EQ(adapter(*studio.store), std::nullopt);
}

TEST_F(StoredAdapterTest, QueryVectorsOfTwoTextModelsTrainNothing) {
    // Stored beforehand so that the final check proves a removal and not merely that nothing was
    // ever saved.
    saveAdapter(*studio.store, 768, Floats(4, 1.0f), 9);
    addFeedback(*studio.store, "dog", unitIn(d, 0), shots[0].id, true);
    // Both rows are positive and on indexed shots, so the differing query lengths are the one
    // thing that stops the training.
    addFeedback(*studio.store, "cat", unitIn(512, 1), shots[1].id, true);
    EXPECT_EQ(trainStoredAdapter(*studio.store, std::nullopt, 1), TrainedAdapter{});
    EXPECT_EQ(adapter(*studio.store), std::nullopt);
}

} // namespace
} // namespace tarnix
