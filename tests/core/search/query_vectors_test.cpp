/*
 * Covers the arithmetic of query vectors, the splitting of a query into concepts, and the cache
 * that keeps the vectors. A query goes through a template set, each filled template is embedded,
 * the answers are summed and brought to unit length, and half of each negative's vector is then
 * taken away. A fake embedder with easily computed answers records what it was asked, so the tests
 * can check the templates and the numbers by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/indexing/prompt_templates.h"
#include "core/search/query_vector_cache.h"
#include "core/search/query_vectors.h"
#include "domain/numeric/unit_vector.h"
#include "media/embed/embedder.h"
#include "media/embed/embedder_error.h"

namespace tarnix {
namespace {

using Floats = std::vector<float>;
using Texts = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::Pointwise;

// Embeds a text as (its length, its count of "a", 1) and remembers what it
// was asked; a text holding "boom" fails, one holding "short" answers too
// few numbers.
struct CountingEmbedder : Embedder {
    std::string ownSet = "generic";
    // The embedding methods are const, so the record has to be mutable. It keeps the order of the
    // requests and grows over the embedder's whole life, which is why the template cases use a
    // fresh one each.
    mutable Texts asked;

    // Matches the three numbers of a normal answer; an answer of another length is refused.
    std::int64_t dimension() const override { return 3; }
    std::string name() const override { return "counting"; }
    std::vector<float> embedPicture(const Picture&) const override { return {}; }
    std::vector<float> embedText(std::string_view text) const override {
        // Recorded before the checks below, so a text that fails is remembered too.
        asked.emplace_back(text);
        if (text.find("boom") != std::string_view::npos) throw EmbedderError::badOutput("boom");
        if (text.find("short") != std::string_view::npos) return {1, 2};
        // "cat" gives (3, 1, 1). The constant last number keeps the vector from being zero, so it
        // has a direction even for an empty text.
        return {static_cast<float>(text.size()), static_cast<float>(std::count(text.begin(), text.end(), 'a')), 1};
    }
    std::string templateSet() const override { return ownSet; }
    void warmUp(EmbedderTower) const override {}
};

float length(const Floats& vector) {
    float sum = 0;
    for (float value : vector) sum += value * value;
    return std::sqrt(sum);
}

TEST(QueryVectors, TemplateSetsDecideWhatIsEmbedded) {
    struct Case {
        const char* name;
        std::string ownSet;
        std::string setName;
        Texts asked;
    };
    // Only the exact word "auto" asks the embedder for its own set. A name that is not known, such
    // as "Auto" or "Single", falls back to the four generic templates even when the embedder
    // prefers raw. The set "single" leaves out the plain text itself.
    const Case cases[] = {
        {"auto on a raw embedder", "raw", "auto", {"cat"}},
        {"auto on a generic embedder",
         "generic",
         "auto",
         {"cat", "a photo of cat.", "a video still of cat.", "a frame from a video of cat."}},
        {"auto is matched exactly",
         "raw",
         "Auto",
         {"cat", "a photo of cat.", "a video still of cat.", "a frame from a video of cat."}},
        {"letter case is another name",
         "raw",
         "Single",
         {"cat", "a photo of cat.", "a video still of cat.", "a frame from a video of cat."}},
        {"single", "raw", "single", {"a video still of cat."}},
        {"wedding",
         "raw",
         "wedding",
         {"cat", "a video still of cat.", "a still from a wedding video of cat.",
          "a frame from wedding footage of cat."}},
    };
    for (const Case& c : cases) {
        CountingEmbedder embedder;
        embedder.ownSet = c.ownSet;
        const Floats vector = templateVector("cat", embedder, c.setName);
        EXPECT_EQ(embedder.asked, c.asked) << c.name;
        EXPECT_NEAR(length(vector), 1, 1e-6) << c.name;
    }
}

TEST(QueryVectors, TheVectorIsTheDirectionOfTheTemplatesSum) {
    CountingEmbedder embedder;
    embedder.ownSet = "raw";
    // The text's own "{}" is not a slot.
    templateVector("a {} b", embedder, "single");
    // The slot is filled once, and the filled text is not searched again.
    EXPECT_EQ(embedder.asked, Texts{"a video still of a {} b."});

    // "aa", "a photo of aa." and so on: lengths 2 + 14 + 20 + 27, a's 2 + 3 + 3 + 5.
    const Floats sum{63, 13, 4};
    // The answers are added as they come, without being scaled first, so longer texts weigh more.
    // The last number of the sum is 4 because each of the four templates adds its constant 1.
    EXPECT_THAT(templateVector("aa", embedder, "generic"), Pointwise(FloatNear(1e-6f), l2Normalized(sum)));
}

TEST(QueryVectors, NegativesPullTheQueryAway) {
    CountingEmbedder embedder;
    embedder.ownSet = "raw";
    const Floats plain = queryEmbedding("banana", {}, embedder, "auto");
    // Taking half of a vector from itself leaves half of it, and unit length restores the
    // original: q - q/2 has the direction of q.
    EXPECT_THAT(queryEmbedding("banana", {"banana"}, embedder, "auto"), Pointwise(FloatNear(1e-6f), plain));

    const Floats q = templateVector("banana", embedder, "auto");
    const Floats v = templateVector("xyz", embedder, "auto");
    Floats expected(3);
    // Both vectors already have unit length when they are subtracted. "banana" is (6, 3, 1), or
    // about (0.885, 0.442, 0.147), and "xyz" is (3, 0, 1), or about (0.949, 0, 0.316). The
    // difference is about (0.410, 0.442, -0.011), which is then scaled to unit length again.
    for (std::size_t i = 0; i < 3; ++i) expected[i] = q[i] - 0.5f * v[i];
    EXPECT_THAT(queryEmbedding("banana", {"xyz"}, embedder, "auto"),
                Pointwise(FloatNear(1e-6f), l2Normalized(expected)));
}

TEST(QueryVectors, EmbedderFailuresEndTheVector) {
    CountingEmbedder embedder;
    // A negative that cannot be embedded fails the whole query, even though "cat" itself is fine;
    // it is not silently left out.
    EXPECT_THROW(queryEmbedding("cat", {"boom"}, embedder, "raw"), EmbedderError);
    try {
        templateVector("short", embedder, "raw");
        ADD_FAILURE() << "a short vector was summed";
    } catch (const EmbedderError& error) {
        // The length is compared with dimension() before the sum, and the message carries both
        // numbers.
        EXPECT_STREQ(error.what(), "Bad model output: a text vector of 2 numbers, expected 3");
    }
}

TEST(QueryVectors, QueriesSplitIntoConcepts) {
    struct Case {
        const char* text;
        Texts concepts;
    };
    // Fewer than two usable pieces give an empty list: "sandy beach" is one piece, and "the and
    // with, dog" has only "dog" left. Concepts are lower-cased and keep an article, as in "a dog"
    // and "the house", but "on the" is dropped as a whole, which leaves "beach".
    const Case cases[] = {
        {"A dog and a cat on the beach", {"a dog", "a cat", "beach"}},
        {"car in front of the house", {"car", "the house"}},
        {"in and out", {}},
        {"sandy beach", {}},
        {"the and with, dog", {}},
        {"Girl with a bike, dusk", {"girl", "a bike", "dusk"}},
        {"\xC3\x89T\xC3\x89 at sea", {"\xC3\xA9t\xC3\xA9", "sea"}}, // ÉTÉ: three characters
    };
    for (const Case& c : cases) EXPECT_EQ(decomposeQuery(c.text), c.concepts) << c.text;
}

TEST(QueryVectorCache, KeysSeparateSetsTextsAndNegatives) {
    // The literal is cut after \x01 because a hex escape takes every hex digit that follows, and
    // the c and a of "cat" are such digits. A query key ends its text with the separator even
    // without negatives; the rerank key does not.
    EXPECT_EQ(QueryVectorCache::key("auto", "cat", {}), "auto\x01"
                                                        "cat\x01");
    EXPECT_EQ(QueryVectorCache::key("auto", "cat", {"a", "b"}), "auto\x01"
                                                                "cat\x01"
                                                                "a\x01"
                                                                "b");
    // The order of the negatives is part of the key, so the same words in another order are a
    // separate entry.
    EXPECT_NE(QueryVectorCache::key("auto", "cat", {"a", "b"}), QueryVectorCache::key("auto", "cat", {"b", "a"}));
    EXPECT_NE(QueryVectorCache::key("auto", "cat", {}), QueryVectorCache::key("raw", "cat", {}));
    EXPECT_EQ(QueryVectorCache::rerankKey("auto", "cat"), "auto\x01"
                                                          "cat");
}

TEST(QueryVectorCache, The502ndKeyEmptiesTheCacheFirst) {
    QueryVectorCache cache;
    // The cache holds 501 entries, because it is emptied only when a store finds more than 500 in
    // it.
    for (int i = 0; i < 501; ++i) cache.store(std::to_string(i), {float(i)});
    EXPECT_EQ(cache.size(), 501u);
    cache.store("0", {7}); // a key already held still empties a full cache
    EXPECT_EQ(cache.size(), 1u);
    // The entry left from the last store plus these 500 fill the cache again, so the next store
    // empties it.
    for (int i = 1; i < 501; ++i) cache.store(std::to_string(i), {float(i)});
    cache.store("new", {9});
    EXPECT_EQ(cache.size(), 1u);
    // Asserted, since the next line dereferences the result.
    ASSERT_TRUE(cache.find("new"));
    EXPECT_EQ(*cache.find("new"), Floats{9});
    // Nothing old survives: the cache is cleared as a whole and does not drop single entries by
    // age.
    EXPECT_FALSE(cache.find("0"));
}

} // namespace
} // namespace tarnix
