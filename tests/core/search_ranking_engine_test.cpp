/*
 * Drives rankShots with small hand-built indexes and checks which shots come back, in what order
 * and for what reasons. Most tests start from the inputs made by the scoring helper, whose neutral
 * options leave a shot's score to one vector component, and then switch on the single option or
 * signal under test. The browse test fills its inputs by hand, since it needs them without a query
 * vector. The fusion helpers are also called directly on small lists with results worked out by
 * hand. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/search/ranking_engine.h"
#include "search_entries.h"

namespace tarnix {
namespace {

using testing::atAngle;
using testing::indexOf;
using testing::shotEntry;
using testing::vectorOf;

// Inputs that score by the first axis, with nothing else to go on.
RankInputs scoring(SearchIndex index, std::string text = "beach") {
    // Predicates, notes, feedback and the sort order keep their defaults here, so a test sets just
    // what it is about.
    RankInputs inputs;
    inputs.index = std::move(index);
    inputs.parsed.text = std::move(text);
    // With this query a shot built from vectorOf({0.5f}) scores 0.5, so expected orders can be
    // read straight off the entries.
    inputs.q = vectorOf({1});
    inputs.limit = 10;
    // Tests of folding, the floor or the fusions override these values; with them left alone the
    // plain score decides the order.
    inputs.options.lambda = 1;
    inputs.options.takes = false;
    inputs.options.matchFloor = 0;
    return inputs;
}

// Takes folded under a result are not listed, so a folded shot shows up as missing from the ids.
std::vector<ShotID> shotsOf(const std::vector<ShotResult>& results) {
    std::vector<ShotID> shots;
    for (const ShotResult& result : results) shots.push_back(result.shot.id);
    return shots;
}

TEST(RankingEngineTest, AnEmptyIndexAnswersNothing) {
    // The empty index is asked both with a query vector and without one, as the two are answered
    // differently once there are entries.
    for (const bool scored : {false, true}) {
        RankInputs inputs = scoring(SearchIndex{});
        if (!scored) inputs.q.reset();
        const SearchResponse response = rankShots(inputs);
        EXPECT_TRUE(response.results.empty());
        EXPECT_TRUE(response.facets.empty());
        EXPECT_EQ(response.matching, 0);
    }
}

TEST(RankingEngineTest, AFilterOnlyQueryBrowsesEveryCandidateOldestFirst) {
    std::vector<IndexEntry> entries{
        shotEntry(1, 1, {0, 5}, vectorOf({0.9f}), Date{300}), shotEntry(2, 2, {0, 5}, vectorOf({0.1f}), std::nullopt),
        shotEntry(3, 3, {0, 5}, vectorOf({0.5f}), Date{100}), shotEntry(4, 4, {0, 5}, vectorOf({0.5f}), Date{200})};
    // Shot 4 is dated 200, so without the filter it would stand between shot 3 at 100 and shot 1
    // at 300.
    entries[3].clip.kind = MediaKind::photo;
    RankInputs inputs;
    inputs.index = indexOf(entries);
    inputs.predicates = {{"kind", FilterPredicate::Op::notEquals, {"photo"}}};
    inputs.limit = 1; // a browse returns every candidate whatever the page
    const SearchResponse response = rankShots(inputs);
    // The undated shot 2 comes before the dated ones. The vectors would give another order, 1, 3,
    // 2, but without a query they play no part.
    EXPECT_EQ(shotsOf(response.results), (std::vector<ShotID>{ShotID{2}, ShotID{3}, ShotID{1}}));
    for (const ShotResult& result : response.results) {
        EXPECT_EQ(result.score, 0);
        EXPECT_FALSE(result.match);
        EXPECT_FALSE(result.evidence || result.weak);
    }
    // The count is taken after the filter: four entries less the photo.
    EXPECT_EQ(response.matching, 3);
    EXPECT_EQ(response.steeringFacets, response.facets);
    EXPECT_EQ(response.steeringBase, 3);
    // The kind facet still shows the photo its own filter leaves out.
    EXPECT_NE(std::find(response.facets.begin(), response.facets.end(), Facet{"kind", "photo", 1}),
              response.facets.end());
}

TEST(RankingEngineTest, ReasonsComeInOneOrder) {
    // Shot 1 has every kind of evidence but meaning; shot 2 only meaning,
    // which a spoken-line match would override.
    IndexInputs built;
    IndexEntry rich = shotEntry(1, 1, {0, 10}, vectorOf({0.2f}));
    // Each field set on this entry feeds one reason: the text field gives "text: ", the subject
    // "labeled: " and the person "who: ".
    rich.text["text"] = "DOG SHOW";
    rich.text["subject"] = "dog";
    rich.text["person"] = "dog walker";
    // The query's word "close-up" is answered by this face size and not by any text, which gives
    // the reason "shot: close-up".
    rich.numeric["face_size"] = 0.4;
    built.entries = {rich, shotEntry(2, 2, {0, 10}, vectorOf({0.1f}))};
    built.soundEvents = {{ClipID{1}, {1, 3}, "dog", 0.9}};
    const TranscriptSegment spoken{ClipID{1}, {2, 4}, "here is my dog", {}};
    const TranscriptSegment musing{ClipID{2}, {1, 5}, "pets are loyal friends", {}};
    built.segments = {spoken, musing};
    // Only the second clip's line has a vector. It equals the sentence vector set below and lies
    // on an axis that the shots' own vectors leave at zero, so "about: " can come from the line
    // alone.
    built.transcriptVectors = {{ClipID{2}, {1, 5}, vectorOf({0, 0, 1})}};
    RankInputs inputs = scoring(SearchIndex::build(built), "close-up dog");
    inputs.options.grammarBoost = 0.5f;
    inputs.annotated = {{ShotID{1}, {"my dog at the show", -3}}};
    inputs.ocr = {{ShotID{1}, -2}};
    inputs.said = {{spoken, -1}};
    inputs.sentenceVector = vectorOf({0, 0, 1});

    const SearchResponse response = rankShots(inputs);
    ASSERT_EQ(response.results.size(), 2u);
    // The position in this array is the rank of a reason, so the array must list the prefixes in
    // the order expected of the engine.
    const std::array<std::string, 8> prefixes{
        "note: ", "text: ", "said: ", "heard: ", "labeled: ", "who: ", "shot: ", "about: "};
    // A reason with an unlisted prefix gets 8, the array's size, and could pass the sorted check
    // when it comes last; the exact lists compared at the end catch that.
    const auto prefixOf = [&](const std::string& why) {
        return std::find_if(prefixes.begin(), prefixes.end(),
                            [&](const std::string& p) { return why.starts_with(p); }) -
               prefixes.begin();
    };
    for (const ShotResult& result : response.results) {
        std::vector<long> order;
        for (const std::string& why : result.why) order.push_back(prefixOf(why));
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "shot " << result.shot.id.raw;
        EXPECT_TRUE(result.evidence);
    }
    // Shot 1 leads with the higher base of 0.2 and the note, text and speech matches on top. It
    // has seven of the eight reasons, all but "about: ".
    const auto& first = response.results[0];
    EXPECT_EQ(first.shot.id, ShotID{1});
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
    // The rrf score is 1/61 from each of the two lists, as the constant is 60 and ranks count from
    // 1.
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
    // Each list holds positions, best first, and a weight. Position 0 is second in the first list
    // and first in the last, so it gets 1/62 + 2/61. Position 1 is only in the list of weight 0
    // and gets nothing.
    EXPECT_EQ(reciprocalRankFusion({{{2, 0}, 1}, {{1}, 0}, {{0}, 2}}, 3, 60),
              (std::vector<float>{1.0f / 62 + 2.0f / 61, 0, 1.0f / 61}));
    // The masked 100 is left out: 1 and 3 have mean 2 and deviation 1. Equal values would give a
    // deviation of 0, so it is held at 0.0001 and can still be divided by.
    EXPECT_EQ(maskedMeanAndDeviation({1, 3, 100}, {true, true, false}), (std::pair{2.0f, 1.0f}));
    EXPECT_EQ(maskedMeanAndDeviation({5, 5}, {true, true}), (std::pair{5.0f, 0.0001f}));
    // The anchor is the score of the last shot on the page: second best of 3, 2, 1 is 2. A page
    // longer than the list takes the lowest score, and a page of none has no anchor.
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
    // Its own 0.01 is under the floor of 0.03, but the note adds 1 under additive fusion, so shot
    // 3 even leads with about 1.01.
    inputs.annotated = {{ShotID{3}, {"beach", -1}}}; // evidence keeps shot 3
    inputs.feedback.positives = {ShotID{4}}; // and a kept example shot 4
    // With no weight the example does not move the scores, so shot 4 is kept by being an example
    // and still comes last with its 0.02.
    inputs.options.feedbackWeight = 0;
    const SearchResponse response = rankShots(inputs);
    EXPECT_EQ(shotsOf(response.results), (std::vector<ShotID>{ShotID{3}, ShotID{1}, ShotID{2}, ShotID{4}}));
    EXPECT_EQ(response.matching, 4);

    inputs.feedback.positives.clear();
    const SearchResponse floored = rankShots(inputs);
    EXPECT_EQ(shotsOf(floored.results), (std::vector<ShotID>{ShotID{3}, ShotID{1}, ShotID{2}}));
    EXPECT_EQ(floored.matching, 3);
    // Shot 2 passes the floor but not the strong match: weak.
    EXPECT_EQ(floored.results[2].match, 0.05f);
    EXPECT_TRUE(floored.results[2].weak);
    // Shot 1 at 0.5 counts as a strong match and shot 2 at 0.05 does not, so the bound lies
    // between the two.
    EXPECT_FALSE(floored.results[1].weak);
    EXPECT_TRUE(floored.results[0].evidence);
}

TEST(RankingEngineTest, PagesAreFollowedByWhatIsAskedBeyond) {
    std::vector<IndexEntry> entries;
    // Scores fall from 0.9 for shot 1 to 0.5 for shot 5, so the order by score is the order of the
    // ids.
    for (int k = 1; k <= 5; ++k) entries.push_back(shotEntry(k, k, {0, 5}, vectorOf({1.0f - 0.1f * k})));
    RankInputs inputs = scoring(indexOf(entries));
    inputs.limit = 2;
    EXPECT_EQ(shotsOf(rankShots(inputs).results), (std::vector<ShotID>{ShotID{1}, ShotID{2}}));
    inputs.beyond = 100;
    const SearchResponse all = rankShots(inputs);
    EXPECT_EQ(shotsOf(all.results), (std::vector<ShotID>{ShotID{1}, ShotID{2}, ShotID{3}, ShotID{4}, ShotID{5}}));
    // The steering base counts the page of two, not the three shots that follow it.
    EXPECT_EQ(all.steeringBase, 2);
    // "best" is no order at all; another sort word orders the page.
    inputs.parsed.order = ResultOrder::best;
    EXPECT_EQ(shotsOf(rankShots(inputs).results), shotsOf(all.results));
    inputs.parsed.order = ResultOrder::imported;
    inputs.beyond = 1;
    // Page and beyond make three results. They are taken from all five shots in the new order;
    // sorting just the three best by score would give 3, 2, 1.
    EXPECT_EQ(shotsOf(rankShots(inputs).results), (std::vector<ShotID>{ShotID{5}, ShotID{4}, ShotID{3}}));
}

TEST(RankingEngineTest, TakesFoldUnderTheBestAndTheTakesFilterFindsThem) {
    // Shots 1 and 2: takes of one setup; shot 3 elsewhere.
    const SearchIndex index = indexOf({shotEntry(1, 1, {0, 5}, atAngle(0.1)), shotEntry(1, 2, {30, 35}, atAngle(0.12)),
                                       shotEntry(2, 3, {0, 5}, atAngle(0.5))});
    RankInputs inputs = scoring(index);
    // Shots 1 and 2 are 0.02 radians apart and in one clip. Shot 3 is 0.4 radians from shot 1 and
    // in another clip, so it stays a result of its own.
    inputs.options.takes = true;
    const SearchResponse grouped = rankShots(inputs);
    ASSERT_EQ(shotsOf(grouped.results), (std::vector<ShotID>{ShotID{1}, ShotID{3}}));
    EXPECT_EQ(shotsOf(grouped.results[0].takes), (std::vector<ShotID>{ShotID{2}}));

    inputs.parsed.takesShot = ShotID{2};
    // The shot asked about is among its own takes, and shot 1 still comes first by score.
    EXPECT_EQ(shotsOf(rankShots(inputs).results), (std::vector<ShotID>{ShotID{1}, ShotID{2}}));
    // A shot outside the index filters nothing, and takes are not folded
    // while a takes reference is asked.
    inputs.parsed.takesShot = ShotID{99};
    EXPECT_EQ(rankShots(inputs).results.size(), 3u);
}

} // namespace
} // namespace tarnix
