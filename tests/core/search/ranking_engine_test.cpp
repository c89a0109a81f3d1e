/*
 * Tests the ranking of shots from prepared inputs to the finished response: candidates are
 * filtered, scored, lifted by evidence, cut by a floor, folded into takes, ordered and paged. Most
 * tests build a tiny index whose scores can be read off the vectors, then switch on the one option
 * or signal they check. The last test ranks a mixed batch over two generated indexes and demands
 * the same answers, down to the bits of the scores, as ranking each run alone. Inputs carry a
 * shared pointer to a constant index, so many runs can use one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/search/ranking_engine.h"
#include "support/search_entries.h"
#include "support/shot_ids.h"

namespace tarnix {
namespace {

using testing::atAngle;
using testing::indexOf;
using testing::shotEntry;
using testing::vectorOf;

// Inputs that score by the first axis, with nothing else to go on.
RankInputs scoring(SearchIndex index, std::string text = "beach") {
    RankInputs inputs;
    inputs.index = std::make_shared<const SearchIndex>(std::move(index));
    inputs.parsed.text = std::move(text);
    // The query is the first axis, so a shot's base score is simply the first number of its
    // vector.
    inputs.q = vectorOf({1});
    inputs.limit = 10;
    inputs.options.lambda = 1;
    // No shot is folded under another unless a test turns this on, and the zero floor below lets
    // the small scores used here through.
    inputs.options.takes = false;
    inputs.options.matchFloor = 0;
    return inputs;
}

using testing::shotsOf;

TEST(RankingEngineTest, AnEmptyIndexAnswersNothing) {
    for (const bool scored : {false, true}) {
        RankInputs inputs = scoring(SearchIndex{});
        // Without a query vector the ranking takes the browsing path, so both paths are tried on
        // the empty index.
        if (!scored) inputs.q.reset();
        const SearchResponse response = rankShots(inputs);
        EXPECT_TRUE(response.results.empty());
        EXPECT_TRUE(response.facets.empty());
        EXPECT_EQ(response.matching, 0);
    }
}

TEST(RankingEngineTest, AFilterOnlyQueryBrowsesEveryCandidateOldestFirst) {
    // The vectors differ on purpose from the date order: by score shot 1 would lead, by date it
    // comes last.
    std::vector<IndexEntry> entries{
        shotEntry(1, 1, {0, 5}, vectorOf({0.9f}), Date{300}), shotEntry(2, 2, {0, 5}, vectorOf({0.1f}), std::nullopt),
        shotEntry(3, 3, {0, 5}, vectorOf({0.5f}), Date{100}), shotEntry(4, 4, {0, 5}, vectorOf({0.5f}), Date{200})};
    entries[3].clip.kind = MediaKind::photo;
    RankInputs inputs;
    inputs.index = std::make_shared<const SearchIndex>(indexOf(entries));
    inputs.predicates = {{"kind", FilterPredicate::Op::notEquals, {"photo"}}};
    inputs.limit = 1; // a browse returns every candidate whatever the page
    const SearchResponse response = rankShots(inputs);
    // Shot 4 is filtered out as a photo. Of the rest, the undated shot 2 comes first, then the
    // dates 100 and 300.
    EXPECT_EQ(shotsOf(response.results), (std::vector<ShotID>{ShotID{2}, ShotID{3}, ShotID{1}}));
    for (const ShotResult& result : response.results) {
        EXPECT_EQ(result.score, 0);
        // The match is unset, not zero: a browse has compared nothing, which differs from a
        // comparison that found no likeness.
        EXPECT_FALSE(result.match);
        EXPECT_FALSE(result.evidence || result.weak);
    }
    EXPECT_EQ(response.matching, 3);
    EXPECT_EQ(response.steeringFacets, response.facets);
    // On a browse the steering facets count all three candidates, although the limit is 1.
    EXPECT_EQ(response.steeringBase, 3);
    // The kind facet still shows the photo its own filter leaves out.
    EXPECT_NE(std::find(response.facets.begin(), response.facets.end(), Facet{"kind", "photo", 1}),
              response.facets.end());
}

TEST(RankingEngineTest, ReasonsComeInOneOrder) {
    // Shot 1 has every kind of evidence but meaning; shot 2 only meaning,
    // which a spoken-line match would override.
    IndexInputs built;
    // The score of 0.2 is above shot 2's 0.1, but the reasons come from the texts and signals
    // added below, not from the vectors.
    IndexEntry rich = shotEntry(1, 1, {0, 10}, vectorOf({0.2f}));
    rich.text["text"] = "DOG SHOW";
    rich.text["subject"] = "dog";
    rich.text["person"] = "dog walker";
    // Gives the "close-up" in the query something to match, which appears as the reason "shot:
    // close-up".
    rich.numeric["face_size"] = 0.4;
    built.entries = {rich, shotEntry(2, 2, {0, 10}, vectorOf({0.1f}))};
    // The sound lies from second 1 to 3 of clip 1, inside shot 1. Events belong to a clip and a
    // time range, and reach a shot by overlap, not by its number.
    built.soundEvents = {{ClipID{1}, {1, 3}, "dog", 0.9}};
    const TranscriptSegment spoken{ClipID{1}, {2, 4}, "here is my dog", {}};
    const TranscriptSegment musing{ClipID{2}, {1, 5}, "pets are loyal friends", {}};
    built.segments = {spoken, musing};
    // The same direction as the sentence vector set below, so shot 2 is found by the meaning of
    // its spoken line although the line shares no word with the query.
    built.transcriptVectors = {{ClipID{2}, {1, 5}, vectorOf({0, 0, 1})}};
    RankInputs inputs = scoring(SearchIndex::build(built), "close-up dog");
    inputs.options.grammarBoost = 0.5f;
    inputs.annotated = {{ShotID{1}, {"my dog at the show", -3}}};
    inputs.ocr = {{ShotID{1}, -2}};
    // Only the line of clip 1 is a word match. Listing the other one here would replace its
    // "about: " reason by "said: ".
    inputs.said = {{spoken, -1}};
    inputs.sentenceVector = vectorOf({0, 0, 1});

    const SearchResponse response = rankShots(inputs);
    ASSERT_EQ(response.results.size(), 2u);
    // The order of this array is the order that reasons must follow; prefixOf turns a reason into
    // its place in it, or 8 when no prefix fits.
    const std::array<std::string, 8> prefixes{
        "note: ", "text: ", "said: ", "heard: ", "labeled: ", "who: ", "shot: ", "about: "};
    const auto prefixOf = [&](const std::string& why) {
        return std::find_if(prefixes.begin(), prefixes.end(),
                            [&](const std::string& p) { return why.starts_with(p); }) -
               prefixes.begin();
    };
    for (const ShotResult& result : response.results) {
        std::vector<long> order;
        for (const std::string& why : result.why) order.push_back(prefixOf(why));
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "shot " << result.shot.id.raw;
        // Meaning alone counts as evidence too, as shot 2 shows.
        EXPECT_TRUE(result.evidence);
    }
    const auto& first = response.results[0];
    EXPECT_EQ(first.shot.id, ShotID{1});
    // Seven of the eight kinds, each once. "about: " is missing because the spoken line of this
    // shot was matched by its words.
    EXPECT_EQ(first.why, (std::vector<std::string>{"note: my dog at the show", "text: DOG SHOW", "said: here is my dog",
                                                   "heard: dog", "labeled: dog", "who: dog walker", "shot: close-up"}));
    EXPECT_EQ(response.results[1].why, (std::vector<std::string>{"about: pets are loyal friends"}));
}

TEST(RankingEngineTest, FusionsWeighTheSignals) {
    // Base 0.2 and a note on the only candidate of a run.
    const SearchIndex index = indexOf({shotEntry(1, 1, {0, 5}, vectorOf({0.2f}))});
    struct Case {
        RankingOptions::Fusion fusion;
        float score;
    };
    // With a single candidate, zscore and additive agree at 1.2. Rank fusion ignores the size of
    // the scores: first place in two lists gives 1/61 + 1/61, about 0.033.
    for (const Case& c : std::vector<Case>{
             // z = 0.2 with one candidate (mean 0, deviation 1), then the note boost.
             {RankingOptions::Fusion::zscore, 0.2f + 1.0f},
             {RankingOptions::Fusion::additive, 0.2f + 1.0f},
             // Rank 1 of the base list and of the note list.
             {RankingOptions::Fusion::rrf, 2.0f / 61},
         }) {
        SCOPED_TRACE(std::string(toText(c.fusion)));
        RankInputs inputs = scoring(index);
        inputs.options.fusion = c.fusion;
        inputs.annotated = {{ShotID{1}, {"beach", -1}}};
        const SearchResponse response = rankShots(inputs);
        ASSERT_EQ(response.results.size(), 1u);
        EXPECT_NEAR(response.results[0].score, c.score, 1e-6);
    }
    // Each list holds item numbers, best first, and a weight. Item 0 is second in the first list
    // and first in the last one, which has weight 2, so it gets 1/62 + 2/61. Item 1 appears only
    // in the list of weight 0 and gets nothing. Item 2 gets 1/61.
    EXPECT_EQ(reciprocalRankFusion({{{2, 0}, 1}, {{1}, 0}, {{0}, 2}}, 3, 60),
              (std::vector<float>{1.0f / 62 + 2.0f / 61, 0, 1.0f / 61}));
    // The masked-out 100 has no influence: the mean of 1 and 3 is 2, and the deviation divides by
    // the count, which gives 1.
    EXPECT_EQ(maskedMeanAndDeviation({1, 3, 100}, {true, true, false}), (std::pair{2.0f, 1.0f}));
    // Equal values have no spread; a tiny deviation stands in for zero so that it can be divided
    // by.
    EXPECT_EQ(maskedMeanAndDeviation({5, 5}, {true, true}), (std::pair{5.0f, 0.0001f}));
    // The anchor is the score in the last place of the page. Sorted, the scores are 3, 2, 1: a
    // page of 2 ends at 2, a page of 5 runs out and takes the lowest, 1, and a page of 0 has no
    // anchor.
    EXPECT_EQ(notePageAnchor(2, {1, 3, 2}, {true, true, true}), 2.0f);
    EXPECT_EQ(notePageAnchor(5, {1, 3, 2}, {true, true, true}), 1.0f);
    EXPECT_FALSE(notePageAnchor(0, {1}, {true}));
}

TEST(RankingEngineTest, TheMatchFloorDropsShotsWithoutEvidence) {
    std::vector<IndexEntry> entries{
        shotEntry(1, 1, {0, 5}, vectorOf({0.5f})), shotEntry(2, 2, {0, 5}, vectorOf({0.05f})),
        shotEntry(3, 3, {0, 5}, vectorOf({0.01f})), shotEntry(4, 4, {0, 5}, vectorOf({0.02f}))};
    RankInputs inputs = scoring(indexOf(entries));
    inputs.options.matchFloor = 0.03f;
    inputs.options.fusion = RankingOptions::Fusion::additive;
    inputs.annotated = {{ShotID{3}, {"beach", -1}}}; // evidence keeps shot 3
    inputs.feedback.positives = {ShotID{4}}; // and a kept example shot 4
    // With weight 0 the example changes no score, so shot 4 is here only because marked examples
    // are exempt from the floor.
    inputs.options.feedbackWeight = 0;
    const SearchResponse response = rankShots(inputs);
    // The note lifts shot 3 from 0.01 to about 1.01 and so to the top. Shot 4 keeps its 0.02 and
    // comes last.
    EXPECT_EQ(shotsOf(response.results), (std::vector<ShotID>{ShotID{3}, ShotID{1}, ShotID{2}, ShotID{4}}));
    EXPECT_EQ(response.matching, 4);

    inputs.feedback.positives.clear();
    const SearchResponse floored = rankShots(inputs);
    // Unmarked, shot 4 falls under the floor of 0.03, while shot 3, with the lower base of 0.01,
    // stays because of its note.
    EXPECT_EQ(shotsOf(floored.results), (std::vector<ShotID>{ShotID{3}, ShotID{1}, ShotID{2}}));
    // The count of matches is taken after the floor, so it drops along with the list.
    EXPECT_EQ(floored.matching, 3);
    // Shot 2 passes the floor but not the strong match: weak.
    EXPECT_EQ(floored.results[2].match, 0.05f);
    EXPECT_TRUE(floored.results[2].weak);
    EXPECT_FALSE(floored.results[1].weak);
    EXPECT_TRUE(floored.results[0].evidence);
}

TEST(RankingEngineTest, PagesAreFollowedByWhatIsAskedBeyond) {
    std::vector<IndexEntry> entries;
    // Scores fall from 0.9 for shot 1 to 0.5 for shot 5, so score order is number order.
    for (int k = 1; k <= 5; ++k) entries.push_back(shotEntry(k, k, {0, 5}, vectorOf({1.0f - 0.1f * k})));
    RankInputs inputs = scoring(indexOf(entries));
    inputs.limit = 2;
    EXPECT_EQ(shotsOf(rankShots(inputs).results), (std::vector<ShotID>{ShotID{1}, ShotID{2}}));
    // More than the index holds; the answer simply ends with the last shot.
    inputs.beyond = 100;
    const SearchResponse all = rankShots(inputs);
    EXPECT_EQ(shotsOf(all.results), (std::vector<ShotID>{ShotID{1}, ShotID{2}, ShotID{3}, ShotID{4}, ShotID{5}}));
    // The steering facets describe the page of two, not the extra shots that follow it.
    EXPECT_EQ(all.steeringBase, 2);
    // "best" is no order at all; another sort word orders the page.
    inputs.parsed.order = ResultOrder::best;
    EXPECT_EQ(shotsOf(rankShots(inputs).results), shotsOf(all.results));
    inputs.parsed.order = ResultOrder::imported;
    inputs.beyond = 1;
    // Two for the page and one beyond. Shots 5, 4 and 3 have the lowest scores, so the sort has to
    // come before the cut; sorting only the best-scored page would give shots 2 and 1.
    EXPECT_EQ(shotsOf(rankShots(inputs).results), (std::vector<ShotID>{ShotID{5}, ShotID{4}, ShotID{3}}));
}

TEST(RankingEngineTest, TakesFoldUnderTheBestAndTheTakesFilterFindsThem) {
    // Shots 1 and 2: takes of one setup; shot 3 elsewhere.
    const SearchIndex index = indexOf({shotEntry(1, 1, {0, 5}, atAngle(0.1)), shotEntry(1, 2, {30, 35}, atAngle(0.12)),
                                       shotEntry(2, 3, {0, 5}, atAngle(0.5))});
    // Shots 1 and 2 come from one clip and point almost the same way, at 0.1 and 0.12; shot 3 is
    // from another clip and further off.
    RankInputs inputs = scoring(index);
    inputs.options.takes = true;
    const SearchResponse grouped = rankShots(inputs);
    // The folded shot leaves the main list and hangs under the better-scored take, so only two
    // results remain.
    ASSERT_EQ(shotsOf(grouped.results), (std::vector<ShotID>{ShotID{1}, ShotID{3}}));
    EXPECT_EQ(shotsOf(grouped.results[0].takes), (std::vector<ShotID>{ShotID{2}}));

    inputs.parsed.takesShot = ShotID{2};
    // The reference itself is part of the answer, and both takes stand side by side in score
    // order, although folding is still switched on.
    EXPECT_EQ(shotsOf(rankShots(inputs).results), (std::vector<ShotID>{ShotID{1}, ShotID{2}}));
    // A shot outside the index filters nothing, and takes are not folded
    // while a takes reference is asked.
    inputs.parsed.takesShot = ShotID{99};
    EXPECT_EQ(rankShots(inputs).results.size(), 3u);
}

// Frames around a look: every shot of the index has a few, so that scores
// come from pooled frames and not only from the means.
SearchIndex framedIndex(std::uint32_t seed, std::size_t shots) {
    // The seed makes the index repeatable, but normal_distribution may draw other numbers under
    // another standard library. Compare rankings over such an index with each other, not with
    // stored scores.
    std::mt19937 random(seed);
    std::normal_distribution<float> normal;
    // Independent normal values scaled to unit length give a direction with no preferred axis.
    const auto randomUnit = [&] {
        std::vector<float> vector(SearchIndex::dim);
        float sum = 0;
        for (float& value : vector) {
            value = normal(random);
            sum += value * value;
        }
        for (float& value : vector) value /= std::sqrt(sum);
        return vector;
    };
    // One matrix holds the frames of all shots. It keeps growing in the loop, which is fine for
    // earlier entries because they refer to it by row numbers.
    auto matrix = std::make_shared<FrameMatrix>();
    std::vector<IndexEntry> entries;
    for (std::size_t s = 0; s < shots; ++s) {
        const std::size_t begin = matrix->rows();
        // One to six frames in turn: shot 1 has one, shot 6 has six, shot 7 has one again.
        for (std::size_t f = 0; f < 1 + s % 6; ++f) {
            const std::vector<float> frame = randomUnit();
            matrix->values.insert(matrix->values.end(), frame.begin(), frame.end());
            matrix->times.push_back(static_cast<double>(s) * 10 + static_cast<double>(f));
            // Only the fourth frame of a shot gets 0, so shots with fewer than four frames have 1
            // throughout and the crop option treats the shots differently.
            matrix->crops.push_back(static_cast<std::uint8_t>(f % 4 == 3 ? 0 : 1));
        }
        // Four shots to a clip: shots 1 to 4 are in clip 1, shots 5 to 8 in clip 2. Each lasts 8
        // seconds and starts 10 after the one before, so its frames, at most 5 seconds in, lie
        // inside it.
        IndexEntry entry = shotEntry(static_cast<std::int64_t>(s / 4 + 1), static_cast<std::int64_t>(s + 1),
                                     {static_cast<double>(s) * 10, static_cast<double>(s) * 10 + 8}, randomUnit(),
                                     Date{1000.0 + static_cast<double>(s) * 60});
        entry.text["subject"] = s % 3 == 0 ? "dog" : "people";
        // The range is half-open and its end is read after the frames were added; taken earlier,
        // it would be empty.
        entry.frames = {matrix, begin, matrix->rows()};
        entries.push_back(std::move(entry));
    }
    return indexOf(std::move(entries));
}

void expectSameResponse(const SearchResponse& together, const SearchResponse& alone) {
    // A failed assertion leaves only this function, which is enough to keep the loop from indexing
    // past the shorter list.
    ASSERT_EQ(together.results.size(), alone.results.size());
    for (std::size_t k = 0; k < alone.results.size(); ++k) {
        EXPECT_EQ(together.results[k], alone.results[k]) << "result " << k;
        // Equality of floats would let 0 and -0 pass as the same; comparing the bits does not.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(together.results[k].score),
                  std::bit_cast<std::uint32_t>(alone.results[k].score))
            << "result " << k;
    }
    EXPECT_EQ(together.facets, alone.facets);
    EXPECT_EQ(together.matching, alone.matching);
    EXPECT_EQ(together.steeringFacets, alone.steeringFacets);
    EXPECT_EQ(together.steeringBase, alone.steeringBase);
}

// Runs ranked together answer each as it is answered alone, whatever the
// others in the batch ask and over whichever index they run.
TEST(RankingEngineTest, RunsRankedTogetherAnswerAsEachAlone) {
    // Indexes of different sizes in one batch: a result computed with the other index's rows or
    // shot count would show up as a difference.
    const auto first = std::make_shared<const SearchIndex>(framedIndex(3, 40));
    const auto second = std::make_shared<const SearchIndex>(framedIndex(4, 17));
    // Each case points along its own pair of axes, so no two query vectors are equal and scores
    // that leak from one run into another change the answer.
    const auto query = [](std::shared_ptr<const SearchIndex> index, std::size_t along) {
        RankInputs inputs;
        inputs.index = std::move(index);
        inputs.parsed.text = "dog";
        inputs.q = vectorOf({});
        (*inputs.q)[along] = 1;
        (*inputs.q)[along + 1] = 0.5f;
        inputs.limit = 8;
        inputs.beyond = 3;
        return inputs;
    };
    struct Case {
        std::string name;
        RankInputs inputs;
    };
    std::vector<Case> cases;
    cases.push_back({"production", query(first, 0)});
    cases.push_back({"all crops, max pooling", query(first, 1)});
    cases.back().inputs.options.crops = RankingOptions::Crops::all;
    cases.back().inputs.options.pooling = RankingOptions::Pooling::max;
    cases.push_back({"concepts", query(first, 2)});
    cases.back().inputs.decomposed = {atAngle(0.3), atAngle(1.2)};
    cases.push_back({"feedback examples", query(first, 3)});
    cases.back().inputs.feedback.positives = {ShotID{2}, ShotID{9}};
    cases.back().inputs.feedback.negatives = {ShotID{5}};
    cases.push_back({"people seen", query(first, 4)});
    // Clip 2 starts with shot 5 at seconds 40 to 48 and shot 6 at 50 to 58, so one sighting falls
    // into each.
    cases.back().inputs.seen = {{ClipID{2}, {41.0, 52.5}}};
    cases.push_back({"filtered", query(first, 5)});
    cases.back().inputs.predicates = {{"subject", "dog"}};
    cases.push_back({"newest first", query(first, 6)});
    cases.back().inputs.parsed.order = ResultOrder::newest;
    cases.push_back({"a browse", query(first, 7)});
    // Takes the vector away again, which puts an unscored run in the middle of the scored ones.
    cases.back().inputs.q.reset();
    cases.push_back({"another index", query(second, 8)});
    cases.push_back({"another index, concepts", query(second, 9)});
    cases.back().inputs.decomposed = {atAngle(2.0)};
    cases.push_back({"no candidates", query(first, 10)});
    // The generated shots are labeled "dog" or "people", so this filter leaves nothing.
    cases.back().inputs.predicates = {{"subject", "cat"}};

    std::vector<const RankInputs*> runs;
    // Pointers are taken only once the list of cases is complete; a later push_back could move the
    // inputs and leave them dangling.
    for (const Case& c : cases) runs.push_back(&c.inputs);
    const std::vector<SearchResponse> together = rankShotsTogether(runs);
    ASSERT_EQ(together.size(), cases.size());
    for (std::size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(cases[n].name);
        const SearchResponse alone = rankShots(cases[n].inputs);
        // Two empty answers would agree without proving anything, so every other case must return
        // something.
        if (cases[n].name != "no candidates") {
            EXPECT_FALSE(alone.results.empty());
        }
        expectSameResponse(together[n], alone);
    }
    // An empty batch gives an empty list.
    EXPECT_TRUE(rankShotsTogether({}).empty());
}

} // namespace
} // namespace tarnix
