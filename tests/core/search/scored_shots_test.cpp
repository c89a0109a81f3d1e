/*
 * Checks that SearchIndex scores many queries in one pass exactly as it scores them one by one. A
 * seeded index of random shots is built with frame counts that fill, miss and overrun blocks of
 * four rows, and random query vectors are run against it. The first test asks nine unlike queries
 * together, in both orders, and holds each answer against shotScores for that query. The other two
 * cover empty input and the mean similarities, the latter after a fold has added rows. No expected
 * score is written down: the single-query calls are the reference.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/search/search_index.h"

namespace tarnix {
namespace {

// A std::size_t, because the braced list of lengths in the last test deduces one element type and
// fails to compile if its members differ.
constexpr auto dim = static_cast<std::size_t>(SearchIndex::dim);

// Draws from the caller's generator, so the values depend on the order of calls: a case put in the
// middle of a table changes the vectors of those after it, while the fixed seeds keep runs of one
// build repeatable.
std::vector<float> randomVector(std::mt19937& random, std::size_t length) {
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> vector(length);
    for (float& each : vector) each = value(random);
    return vector;
}

// Shots whose frame runs fall on and around the four-row blocks the rows
// are summed in, none at all included; wide footage holds three crops a
// frame, so a centre-only query reads runs of one row between them.
SearchIndex frameIndex() {
    std::mt19937 random(53);
    auto matrix = std::make_shared<FrameMatrix>();
    IndexInputs inputs;
    std::int64_t shot = 0;
    std::size_t row = 0;
    // The running row outlives each call, so every entry gets the half-open run [begin, row) of
    // one matrix that all entries share. After shots of 0 and 1 frames, the shot of 3 frames owns
    // rows 1 to 4, the last excluded. With no frames the run is empty, begin equal to row.
    const auto addShot = [&](std::size_t frames, bool crops) {
        const std::size_t begin = row;
        for (std::size_t f = 0; f < frames; ++f, ++row) {
            matrix->times.push_back(static_cast<double>(shot) * 10 + static_cast<double>(f) * 0.5);
            // Wide footage cycles through crops 0, 1 and 2, and crop 1 is the centre. The wide
            // shot of 14 frames thus has centre rows at offsets 1, 4, 7, 10 and 13, none beside
            // another, and the wide shot of one frame has only crop 0 and no centre row.
            matrix->crops.push_back(crops ? static_cast<std::uint8_t>(f % 3) : 1);
            const std::vector<float> values = randomVector(random, dim);
            matrix->values.insert(matrix->values.end(), values.begin(), values.end());
        }
        IndexEntry entry;
        entry.clip.id = ClipID{1};
        entry.clip.projectID = ProjectID{1};
        entry.shot.id = ShotID{++shot};
        entry.shot.clipID = entry.clip.id;
        const double start = static_cast<double>(shot) * 10;
        entry.shot.range = {start, start + static_cast<double>(frames) * 0.5 + 1};
        entry.embedding = randomVector(random, dim);
        entry.frames = {matrix, begin, row};
        inputs.entries.push_back(std::move(entry));
    };
    // The count 0 has to stay first: the checks at the end of the first test take entry 0 as the
    // one without frames and entry 1 as one with a centre frame. Both loops together make 14
    // entries.
    for (const std::size_t frames : {0, 1, 3, 4, 5, 7, 8, 9, 12, 13}) addShot(frames, false);
    for (const std::size_t frames : {1, 6, 11, 14}) addShot(frames, true);
    return SearchIndex::build(std::move(inputs));
}

// Comparing floats with == would let 0.0 pass for -0.0 and would never match a NaN with itself;
// equal bit patterns leave neither gap.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// The key promise of the pass: a query scored among others gets, bit for
// bit, what it gets scored alone, whatever the others ask.
TEST(ScoredShotsTest, EveryQueryOfAPassScoresAsItDoesAlone) {
    const SearchIndex index = frameIndex();
    const std::size_t count = index.size();
    std::mt19937 random(7);
    struct Case {
        std::string name;
        std::size_t length; // of the query vector: cut or padded to the index's
        RankingOptions::Pooling pooling;
        RankingOptions::Crops crops;
        int scored; // 0 every entry, 1 none, 2 every other, 3 the last alone
        bool people;
    };
    const std::vector<Case> cases{
        {"lse over centre crops", dim, RankingOptions::Pooling::lse, RankingOptions::Crops::centre, 0, false},
        {"max over all crops", dim, RankingOptions::Pooling::max, RankingOptions::Crops::all, 0, false},
        {"top k", dim, RankingOptions::Pooling::topk, RankingOptions::Crops::all, 2, false},
        {"short vector", 5, RankingOptions::Pooling::lse, RankingOptions::Crops::centre, 0, false},
        {"one short of the length", dim - 1, RankingOptions::Pooling::max, RankingOptions::Crops::all, 0, false},
        {"longer than the rows", dim + 3, RankingOptions::Pooling::max, RankingOptions::Crops::centre, 2, false},
        {"scoring nothing", dim, RankingOptions::Pooling::lse, RankingOptions::Crops::centre, 1, false},
        {"scoring the last entry", dim, RankingOptions::Pooling::lse, RankingOptions::Crops::all, 3, false},
        {"people seen", dim, RankingOptions::Pooling::lse, RankingOptions::Crops::all, 0, true},
    };
    std::vector<std::vector<float>> vectors;
    std::vector<std::vector<float>> means;
    std::vector<RankingOptions> options;
    std::vector<SearchIndex::PersonTimes> people;
    std::vector<std::vector<bool>> scored;
    for (const Case& c : cases) {
        vectors.push_back(randomVector(random, c.length));
        means.push_back(index.meanSimilarities({vectors.back()}).front());
        RankingOptions each;
        each.pooling = c.pooling;
        each.crops = c.crops;
        each.personWindow = 0.3;
        options.push_back(each);
        SearchIndex::PersonTimes seen;
        if (c.people)
            for (std::size_t i = 0; i < count; ++i) seen[i] = {static_cast<double>(i + 1) * 10 + 1.5};
        people.push_back(std::move(seen));
        std::vector<bool> mask(count);
        // With 14 entries, the value 2 keeps the seven even indices 0 to 12, and 3 keeps index 13
        // alone.
        for (std::size_t i = 0; i < count; ++i)
            mask[i] = c.scored == 0 || (c.scored == 2 && i % 2 == 0) || (c.scored == 3 && i + 1 == count);
        scored.push_back(std::move(mask));
    }
    // Built in a second loop, once the vectors above have stopped growing, so that no push_back
    // can move an element a query might refer to.
    std::vector<SearchIndex::FrameQuery> queries;
    for (std::size_t q = 0; q < cases.size(); ++q)
        queries.push_back({vectors[q], means[q], options[q], people[q], scored[q]});
    std::vector<SearchIndex::FrameQuery> reversed(queries.rbegin(), queries.rend());

    const auto together = index.scoredShots(queries);
    const auto backwards = index.scoredShots(reversed);
    ASSERT_EQ(together.size(), cases.size());
    for (std::size_t q = 0; q < cases.size(); ++q) {
        SCOPED_TRACE(cases[q].name);
        const auto alone = index.shotScores(vectors[q], means[q], options[q], people[q], scored[q]);
        // shotScores returns one score for each entry, masked or not, while scoredShots returns
        // the scored entries packed together. Dropping the masked ones here lines the two up, so
        // position k below is the k-th scored entry and not entry k.
        std::vector<SearchIndex::ShotScore> expected;
        for (std::size_t i = 0; i < count; ++i)
            if (scored[q][i]) expected.push_back(alone[i]);
        // In the reversed pass query q sits at the mirrored place: of nine queries, the first is
        // answered at index 8.
        for (const auto* answer : {&together[q], &backwards[cases.size() - 1 - q]}) {
            ASSERT_EQ(answer->size(), expected.size());
            for (std::size_t k = 0; k < expected.size(); ++k) {
                EXPECT_EQ(bits((*answer)[k].score), bits(expected[k].score)) << "entry " << k;
                EXPECT_EQ((*answer)[k].hitTime, expected[k].hitTime) << "entry " << k;
                EXPECT_EQ((*answer)[k].hitRange, expected[k].hitRange) << "entry " << k;
            }
        }
    }
    // The entry without frames keeps its mean similarity; the others were
    // scored from their frames.
    EXPECT_EQ(bits(together[0][0].score), bits(means[0][0]));
    EXPECT_FALSE(together[0][0].hitTime);
    EXPECT_TRUE(together[0][1].hitTime);
}

TEST(ScoredShotsTest, NoQueriesOrNoEntriesAnswerNothing) {
    const SearchIndex index = frameIndex();
    EXPECT_TRUE(index.scoredShots({}).empty());

    const SearchIndex empty;
    const std::vector<float> vector(dim, 1.0f);
    const std::vector<float> means;
    const RankingOptions options;
    const SearchIndex::PersonTimes nobody;
    const std::vector<bool> scored;
    const auto answers =
        empty.scoredShots({{vector, means, options, nobody, scored}, {vector, means, options, nobody, scored}});
    // One answer for each query is owed even when there is nothing to score, so callers can index
    // the result by query.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].empty());
    EXPECT_TRUE(answers[1].empty());
}

// The mean rows are summed the same way: a vector among many gets the
// similarities it gets alone, across the blocks a fold appends.
TEST(ScoredShotsTest, MeanSimilaritiesOfManyVectorsAreEachTheOnesAlone) {
    SearchIndex index = frameIndex();
    std::mt19937 random(11);
    IndexInputs more;
    for (std::int64_t s = 0; s < 5; ++s) {
        IndexEntry entry;
        entry.clip.id = ClipID{2};
        entry.clip.projectID = ProjectID{1};
        // Shot ids from 100 and a clip id of 2 keep clear of the ids 1 to 14 and clip 1 of the
        // first build, so the fold appends these entries and replaces none.
        entry.shot.id = ShotID{100 + s};
        entry.shot.clipID = entry.clip.id;
        entry.shot.range = {static_cast<double>(s), static_cast<double>(s) + 1};
        entry.embedding = randomVector(random, dim);
        more.entries.push_back(std::move(entry));
    }
    ASSERT_TRUE(index.fold(std::move(more), {ClipID{2}}));
    std::vector<std::vector<float>> vectors;
    // Short and long vectors stand between full ones, so a length handled wrongly for one would
    // show in its neighbours too.
    for (const std::size_t length : {dim, std::size_t{3}, dim + 1, dim, dim})
        vectors.push_back(randomVector(random, length));
    const auto together = index.meanSimilarities(vectors);
    for (std::size_t v = 0; v < vectors.size(); ++v) {
        const std::vector<float> alone = index.meanSimilarities({vectors[v]}).front();
        ASSERT_EQ(together[v].size(), index.size());
        for (std::size_t i = 0; i < alone.size(); ++i)
            EXPECT_EQ(bits(together[v][i]), bits(alone[i])) << "vector " << v << " entry " << i;
    }
}

} // namespace
} // namespace tarnix
