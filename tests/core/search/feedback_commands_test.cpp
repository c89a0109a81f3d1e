/*
 * Follows search feedback from a recorded judgement to the trained adapter, using a real store and
 * an embedder that gives known words their own axes. recordFeedback stores the query's vector with
 * the shot, trainAdapter turns the stored rows into a matrix, and adapter(studio) returns the copy
 * held in memory, which can differ from what adapter(store) reads. The tests compare both sides to
 * show when they change together.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/search/feedback_commands.h"
#include "core/search/query_vector_cache.h"
#include "core/search/search_adapter.h"
#include "core/search/search_state.h"
#include "media/embed/embedder.h"
#include "store/clips.h"
#include "store/feedback.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using Floats = std::vector<float>;
using ::testing::FloatNear;
using ::testing::Pointwise;

// A vector of the stored length that is zero except at `axis`, which must lie below that length.
Floats unit(std::size_t axis, float value = 1) {
    Floats vector(StudioStore::vectorValues, 0.0f);
    vector[axis] = value;
    return vector;
}

// "dog" gets axis 0 and "cat" axis 1, following their order in the list.
StudioAdapters dogCatAdapters() {
    StudioAdapters adapters = testing::plainAdapters();
    adapters.embedder = std::make_shared<testing::WordEmbedder>(std::vector<std::string>{"dog", "cat"});
    return adapters;
}

struct FeedbackCommandsTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    // Declared first because the references below are bound to parts of it, and members initialize
    // in declaration order. The cast of the embedder is unchecked and relies on dogCatAdapters
    // having supplied a WordEmbedder.
    testing::StudioService service{dogCatAdapters()};
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    const testing::WordEmbedder& embedder = static_cast<const testing::WordEmbedder&>(*studio.adapters.embedder);

    // One shot of an indexed clip whose picture vector lies on axis 5.
    ShotID indexedShot() {
        // Axis 5 belongs to neither listed word, so any pull of a query towards this picture shows
        // up as a new component.
        const Project project = createProject(store, "Shoot", {}, true);
        const ClipID clip = addClip(store, project.id, "/m/a.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
        const std::vector<Shot> shots = replaceShots(store, clip, {{{0, 1}, 0, unit(5)}});
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        return shots[0].id;
    }

    void dropAdapterTable() {
        // The guard is released on return, before the caller uses the store again.
        StudioStore::Guard conn = store.connection();
        conn->run("DROP TABLE adapter");
    }
};

TEST_F(FeedbackCommandsTest, RecordingTrimsBlanksAndKeepsOneRowPerExactTextAndShot) {
    const ShotID shot = indexedShot();
    // U+3000 is the ideographic space, so trimming covers more than ASCII blanks. Text that trims
    // to nothing is dropped before it reaches the embedder.
    recordFeedback(studio, " \t\u3000", shot, true);
    EXPECT_EQ(feedbackCount(store), 0);
    EXPECT_EQ(embedder.embedded, 0);

    recordFeedback(studio, "\tdog  ", shot, true);
    recordFeedback(studio, "dog", shot, true);
    recordFeedback(studio, "Dog", shot, false);
    // "Dog" holds no listed word, so it lies on the last axis.
    EXPECT_EQ(feedback(store, std::nullopt),
              (std::vector<FeedbackRow>{{"dog", unit(0), shot, true}, {"Dog", unit(767), shot, false}}));
    // The second "dog" took its vector from the cache.
    EXPECT_EQ(embedder.embedded, 8);
}

TEST_F(FeedbackCommandsTest, TrainingPutsTheAdapterInUseAndEmptiesTheQueryVectors) {
    recordFeedback(studio, "dog", indexedShot(), true);
    ASSERT_EQ(studio.search.queryVectors->size(), 1u);

    EXPECT_EQ(trainAdapter(studio, std::nullopt, 1), 1);
    ASSERT_TRUE(adapter(studio));
    EXPECT_EQ(adapter(studio), adapter(store)->matrix);
    EXPECT_EQ(studio.search.queryVectors->size(), 0u);
    const float half = 1 / std::sqrt(2.0f);
    // The liked picture on axis 5 pulls "dog" from axis 0 to midway between them: both components
    // become 1/√2, about 0.707, which keeps the length at 1.
    Floats halfway = unit(0, half);
    halfway[5] = half;
    EXPECT_THAT(applyAdapter(*adapter(studio), unit(0)), Pointwise(FloatNear(1e-5f), halfway));
    service.queue.drain();
    EXPECT_EQ(recentTimings(store, "train_adapter", 10).size(), 1u);

    // Leaving the only query out trains nothing and takes the adapter away.
    EXPECT_EQ(trainAdapter(studio, "DOG", 1), 0);
    // "DOG" excluded the row stored as "dog", so leaving out ignores case although recording keeps
    // case variants apart. The adapter must go from memory and store alike.
    EXPECT_EQ(adapter(studio), std::nullopt);
    EXPECT_EQ(adapter(store), std::nullopt);
}

TEST_F(FeedbackCommandsTest, TheAdapterIsReadOnceAndAStoreErrorKeepsTheOneInUse) {
    // Four values are enough here, since the matrix is only stored and read back, never applied to
    // a vector.
    saveAdapter(store, 768, Floats{1, 0, 0, 1}, 1);
    EXPECT_EQ(adapter(studio), (Floats{1, 0, 0, 1}));
    saveAdapter(store, 768, Floats{2, 0, 0, 2}, 1);
    EXPECT_EQ(adapter(studio), (Floats{1, 0, 0, 1}));

    dropAdapterTable();
    // With no feedback recorded, a successful training would have removed the adapter. The store
    // error has to surface before the copy in memory is touched.
    EXPECT_THROW(trainAdapter(studio, std::nullopt, 1), std::exception);
    EXPECT_EQ(adapter(studio), (Floats{1, 0, 0, 1}));

    // A service opened now cannot read it, and goes on without one.
    Studio reopened(service.store, dogCatAdapters(), service.queue);
    EXPECT_EQ(adapter(reopened), std::nullopt);
    // The flag is set even when the read fails, so a missing adapter counts as the loaded answer.
    EXPECT_TRUE(reopened.search.adapterLoaded);
}

} // namespace
} // namespace tarnix
