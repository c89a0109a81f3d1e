/*
 * Checks the path from a query text to a vector inside a studio, for the main embedder and for the
 * optional reranker. Each has its own cache in the search state, and both models are word
 * embedders that count the texts they are given, so the tests can tell a cached answer from a
 * computed one. The studio's own counter of query encodes is checked beside these counts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/search/query_vector_cache.h"
#include "core/search/query_vector_commands.h"
#include "core/search/search_state.h"
#include "media/embed/embedder.h"
#include "store/studio_store.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using Floats = std::vector<float>;
using ::testing::FloatNear;
using ::testing::Pointwise;
using testing::WordEmbedder;

// Builds a vector of the stored length that is zero except on the named axes.
Floats axes(std::initializer_list<std::pair<std::size_t, float>> values) {
    Floats vector(StudioStore::vectorValues, 0.0f);
    for (const auto& [axis, value] : values) vector[axis] = value;
    return vector;
}

struct QueryVectorCommandsTest : ::testing::Test {
    // Each known word has its own axis, in list order. So "cat" is axis 1 for the embedder and
    // axis 0 for the reranker, and a result shows which of the two made it.
    std::shared_ptr<WordEmbedder> embedder = std::make_shared<WordEmbedder>(std::vector<std::string>{"dog", "cat"});
    std::shared_ptr<WordEmbedder> reranker = std::make_shared<WordEmbedder>(std::vector<std::string>{"cat"});

    StudioAdapters adapters(bool withReranker) {
        StudioAdapters adapters = testing::plainAdapters();
        // The fixture keeps its own share of both models, so their counts stay readable after the
        // service has taken the adapters.
        adapters.embedder = embedder;
        if (withReranker) adapters.reranker = reranker;
        return adapters;
    }
};

TEST_F(QueryVectorCommandsTest, CachedVectorsSpareTheModel) {
    testing::StudioService service(adapters(false));
    Studio& studio = service.studio;

    EXPECT_EQ(queryVector(studio, "dog", {}, "generic"), axes({{0, 1}}));
    EXPECT_EQ(queryVector(studio, "dog", {}, "generic"), axes({{0, 1}}));
    // The generic set has four templates, so the first call embeds four texts and the second adds
    // none.
    EXPECT_EQ(embedder->embedded, 4);
    EXPECT_EQ(studio.work.queryEncodes, 1);

    // Negatives make another entry: e0 - e1/2 at unit length.
    const float norm = std::sqrt(1.25f);
    EXPECT_THAT(queryVector(studio, "dog", {"cat"}, "generic"),
                Pointwise(FloatNear(1e-6f), axes({{0, 1 / norm}, {1, -0.5f / norm}})));
    // Eight more texts, four for "dog" and four for "cat": the cached vector of plain "dog" is not
    // reused when negatives are present.
    EXPECT_EQ(embedder->embedded, 12);
    EXPECT_EQ(studio.work.queryEncodes, 2);
    EXPECT_EQ(studio.search.queryVectors->size(), 2u);
}

TEST_F(QueryVectorCommandsTest, AFailedEncodingIsCountedButNotCached) {
    testing::StudioService service(adapters(true));
    Studio& studio = service.studio;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_THROW(queryVector(studio, "boom", {}, "raw"), EmbedderError);
        EXPECT_THROW(rerankQueryVector(studio, "boom", "raw"), EmbedderError);
        // The raw set embeds the text alone, one per attempt. The count follows the attempt number
        // because a failure leaves nothing behind that would answer the next call.
        EXPECT_EQ(embedder->embedded, attempt);
        EXPECT_EQ(reranker->embedded, attempt);
    }
    // One encode for each failed queryVector call; the failed rerank calls add nothing to this
    // counter.
    EXPECT_EQ(studio.work.queryEncodes, 2);
    EXPECT_EQ(studio.search.queryVectors->size() + studio.search.rerankQueryVectors->size(), 0u);
}

TEST_F(QueryVectorCommandsTest, RerankVectorsComeFromTheRerankerAndAreCachedApart) {
    testing::StudioService without(adapters(false));
    // Without a reranker the answer is an empty vector, not an error, and no entry is stored for
    // it.
    EXPECT_EQ(rerankQueryVector(without.studio, "cat", "auto"), Floats{});
    EXPECT_EQ(without.studio.search.rerankQueryVectors->size(), 0u);

    testing::StudioService service(adapters(true));
    Studio& studio = service.studio;
    EXPECT_EQ(rerankQueryVector(studio, "cat", "auto"), axes({{0, 1}}));
    EXPECT_EQ(rerankQueryVector(studio, "cat", "auto"), axes({{0, 1}}));
    // Four texts for two calls: "auto" took the model's four templates once, and the second call
    // came from the cache.
    EXPECT_EQ(reranker->embedded, 4);
    EXPECT_EQ(embedder->embedded, 0);
    // Reranking touches neither the main embedder, nor its encode counter, nor its cache.
    EXPECT_EQ(studio.work.queryEncodes, 0);
    EXPECT_EQ(studio.search.queryVectors->size(), 0u);
    EXPECT_EQ(studio.search.rerankQueryVectors->size(), 1u);
}

} // namespace
} // namespace tarnix
