/*
 * Checks how a moment becomes a coverage row, first rule by rule on hand-made values (score cut,
 * unheard names, query text, rejected shots) and then end to end through a studio with fake
 * embeddings. On the whole path a moment asking for a voice that was not heard is turned away
 * before the search; otherwise the search's hits are filtered and evaluated into a row. Clips
 * added to a studio get the ids 1, 2 and so on, which the transcripts and voices below rely on.
 * The fixture opens the score limits, while the tests with a wordless embedder run on the default
 * options.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/coverage/row_search.h"
#include "core/search/index_refresh.h"
#include "core/search/query_parser.h"
#include "core/search/search_pipeline.h"
#include "store/shot_text.h"
#include "store/transcripts.h"
#include "store/usage.h"
#include "support/fake_embedder.h"
#include "support/search_entries.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

using testing::along;

Moment momentOf(const std::string& query, MomentPolicy policy = {}) {
    Moment moment;
    moment.key = "own/1";
    moment.name = "Vows";
    moment.query = query;
    moment.policy = policy;
    return moment;
}

ShotResult scored(std::int64_t shot, float score, bool evidence = false) {
    Shot hit;
    hit.id = ShotID{shot};
    ShotResult result{hit, Clip{}, score, std::nullopt, std::nullopt, {}, {}, false, {}};
    result.evidence = evidence;
    return result;
}

TEST(CoverageRowSearchTest, HitsCountWithinTheBandOfTheBestAndAboveTheCutOrByTheirWords) {
    struct Case {
        std::vector<float> scores;
        std::vector<bool> evidence;
        std::vector<float> kept;
    };
    // The cut is 1.5 and the band 1.0. With a best of 4.0 the floor is 3.0, so 3.2 stays and 2.9
    // goes; with a best of 2.0 the band would reach down to 1.0, but the cut drops 1.4. A best of
    // 1.2 is under the cut and leaves nothing. Hits with evidence pass both limits: 0.375 stays,
    // as does 0.75 far below 4.0.
    for (const Case& c : std::vector<Case>{
             {{4.0f, 3.2f, 2.9f, 1.6f}, {}, {4.0f, 3.2f}},
             {{2.0f, 1.6f, 1.4f}, {}, {2.0f, 1.6f}},
             {{1.2f, 1.0f}, {}, {}},
             {{}, {}, {}},
             {{0.75f, 0.375f, 0.2f}, {true, true, false}, {0.75f, 0.375f}},
             {{4.0f, 2.9f, 0.75f}, {false, false, true}, {4.0f, 0.75f}},
         }) {
        std::vector<ShotResult> results;
        for (std::size_t i = 0; i < c.scores.size(); ++i)
            results.push_back(
                scored(static_cast<std::int64_t>(i), c.scores[i], i < c.evidence.size() && c.evidence[i]));
        std::vector<float> kept;
        for (const ShotResult& result : scoreCut(results, 1.5f, 1.0f)) kept.push_back(result.score);
        EXPECT_EQ(kept, c.kept) << c.scores.size();
    }
}

TEST(CoverageRowSearchTest, PeopleAskedForButNeverHeardAreUnheardByTheirShownNames) {
    const std::unordered_map<std::string, std::string> names{{"anna", "Anna"}, {"ben", "Ben"}};
    MomentPolicy spoken;
    spoken.utterance = true;
    struct Case {
        std::string query;
        MomentPolicy policy;
        std::set<std::string> heard;
        std::vector<std::string> unheard;
    };
    // With no voice heard at all, nobody is called unheard. Two speaker filters must both be met,
    // while anna,ben in one filter is met by either. carl has no shown name and keeps the key, a
    // person filter asks for a voice only when the policy wants speech, and a numbered voice such
    // as "voice 3" is not reported.
    for (const Case& c : std::vector<Case>{
             {"speaker:anna", {}, {"ben"}, {"Anna"}},
             {"speaker:anna", {}, {}, {}},
             {"speaker:anna speaker:ben", {}, {"anna"}, {"Ben"}},
             {"speaker:carl", {}, {"ben"}, {"carl"}},
             {"person:anna", {}, {"ben"}, {}},
             {"person:anna", spoken, {"ben"}, {"Anna"}},
             {"speaker:\"voice 3\"", {}, {"ben"}, {}},
             {"vows speaker:anna,ben", {}, {"ben"}, {}},
         }) {
        EXPECT_EQ(unheardNames(momentOf(c.query, c.policy), c.heard, names), c.unheard) << c.query;
    }
}

TEST(CoverageRowSearchTest, AMomentNamingOnlyLabelsIsRankedByWhatTheLabelsMean) {
    ActiveLabels labels;
    LabelDefinition cake;
    cake.attribute = "subject";
    cake.value = "cake";
    cake.prompt = "a photo of a wedding cake";
    labels.labels.push_back(cake);
    const SearchIndex index;
    struct Case {
        std::string query;
        std::string text;
        bool asks;
    };
    // The prompt is added when the query is nothing but a label that has a definition. dress has
    // none, and "cutting" is a free word beside the label, so both texts stay as typed. A speaker
    // filter sets asksForPeopleOrLabels as well.
    for (const Case& c : std::vector<Case>{
             {"subject:cake", "subject:cake a photo of a wedding cake", true},
             {"subject:dress", "subject:dress", true},
             {"cutting subject:cake", "cutting subject:cake", true},
             {"speaker:anna", "speaker:anna", true},
             {"first dance", "first dance", false},
         }) {
        Moment moment = momentOf(c.query);
        // A part of the day the project does not have adds no predicate.
        moment.chapter = "ceremony";
        const MomentQuery query = parseMomentQuery(index, moment, ProjectID{7}, labels);
        EXPECT_EQ(query.text, c.text) << c.query;
        EXPECT_EQ(query.asksForPeopleOrLabels, c.asks) << c.query;
        EXPECT_EQ(query.predicates, (std::vector<FilterPredicate>{{"project", "7"}})) << c.query;
    }
}

TEST(CoverageRowSearchTest, ShotsSuggestedForRejectionNeverCountAndShotsGoneFromTheIndexDo) {
    SearchIndex index =
        testing::indexOf({testing::shotEntry(1, 1, {2, 12}, along(0)), testing::shotEntry(1, 2, {12, 22}, along(0))});
    SearchIndex::SuggestionAnswer answer;
    answer.projects = {ProjectID{1}};
    answer.members = {0, 1};
    answer.shots = {ShotID{1}, ShotID{2}};
    // Reasons are keyed by position in the index, not by shot id: key 1 is the second entry, shot
    // 2.
    answer.reasons = {{1, RejectReason::soft}};
    ASSERT_TRUE(index.applySuggestions(answer));
    // Shot 3 maps to position 7 of an index with two entries, and shot 4 has no position at all:
    // two ways a hit can outlive its entry.
    const std::unordered_map<ShotID, std::size_t> positions{{ShotID{1}, 0}, {ShotID{2}, 1}, {ShotID{3}, 7}};
    CoverageOptions options;
    options.noCards = false;
    EXPECT_TRUE(isUsableHit(index, scored(1, 1), positions, options));
    EXPECT_FALSE(isUsableHit(index, scored(2, 1), positions, options));
    EXPECT_TRUE(isUsableHit(index, scored(3, 1), positions, options));
    EXPECT_TRUE(isUsableHit(index, scored(4, 1), positions, options));
}

struct CoverageSearchTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    testing::SearchStudio search;
    // Infinite limits keep any score and an unset answer asks for no picture match, so what the
    // fake pictures score cannot empty a row unless a test sets a limit itself.
    SheetInputs inputs = [] {
        SheetInputs plain;
        plain.options.cut = -std::numeric_limits<float>::infinity();
        plain.options.band = std::numeric_limits<float>::infinity();
        plain.options.answer.reset();
        plain.options.edges.reset();
        return plain;
    }();

    std::size_t timedSearches() {
        // Draining first lets timings still waiting on the queue be counted. At most ten are asked
        // for, so two counts can be compared only below that.
        search.service.queue.drain();
        return recentTimings(search.store, "coverage_search", 10).size();
    }
};

TEST_F(CoverageSearchTest, AMomentAskingForSomeoneNeverHeardIsMissingWithoutASearch) {
    search.addClip("a.mov", {along(0)});
    VoicedTurn voiced;
    voiced.turn.range = {0, 1};
    voiced.voice.key = "ben";
    // Ben is the one voice heard, so Anna counts as unheard; with no voices at all she would not.
    inputs.voices[ClipID{1}] = {voiced};
    const MomentCoverage row = coverageSearch(search.studio, momentOf("speaker:anna"), search.project, inputs);
    EXPECT_EQ(row.mark, MomentCoverage::Mark::missing);
    EXPECT_EQ(row.unheard, std::vector<std::string>{"anna"});
    EXPECT_EQ(row.shots, 0);
    // 0 and not the 1 of an evaluated row: this one is returned before any search or evaluation.
    EXPECT_EQ(row.takes, 0);
    EXPECT_TRUE(row.picks.empty());
    EXPECT_EQ(timedSearches(), 0u);
}

TEST_F(CoverageSearchTest, AMomentIsSearchedOnceAndItsHitsEvaluated) {
    search.addClip("a.mov", {along(0), along(1)});
    const MomentCoverage row = coverageSearch(search.studio, momentOf("beach"), search.project, inputs);
    EXPECT_GE(row.shots, 1);
    ASSERT_FALSE(row.picks.empty());
    EXPECT_TRUE(row.unheard.empty());
    EXPECT_EQ(timedSearches(), 1u);

    // Words the pictures do not answer leave the row without hits, and the
    // row carries the match it was judged on.
    inputs.options.answer = 2.0f;
    // The bar of 2.0 lies above the match measured for these pictures, so the picture hits fall
    // away.
    const MomentCoverage unanswered = coverageSearch(search.studio, momentOf("beach"), search.project, inputs);
    EXPECT_EQ(unanswered.mark, MomentCoverage::Mark::missing);
    ASSERT_TRUE(unanswered.answer);
    EXPECT_LT(*unanswered.answer, 2.0f);

    // ... but for a shot where the words are said, which needs no picture.
    const ShotID said = search.addClip("b.mov", {along(1)}).front();
    replaceTranscript(search.store, ClipID{2}, {{ClipID{2}, {0.1, 0.9}, "down on the beach", {}}}, {});
    // The index already served the searches above, so it is reloaded to take in the new words.
    reloadIndex(search.studio, {search.project});
    const MomentCoverage heard = coverageSearch(search.studio, momentOf("beach"), search.project, inputs);
    // The bar is still 2.0, so the shots of the first clip stay out and the spoken word alone
    // admits this one.
    ASSERT_EQ(heard.picks.size(), 1u);
    EXPECT_EQ(heard.picks.front().shot.id, said);
    EXPECT_EQ(heard.shots, 1);
    ASSERT_TRUE(heard.answer);
    EXPECT_LT(*heard.answer, 2.0f);
}

// Pictures of words on a colour, with a picture tower that knows no words
// (every text embeds as the zero vector): the words read on screen and
// heard are what find the clip, in search and in its row alike.
TEST(CoverageRowSearchTest, AMomentFindsTheClipSearchFindsByItsReadAndSpokenWords) {
    testing::quietLogs();
    testing::SearchStudio search{std::make_shared<testing::WordlessEmbedder>(StudioStore::vectorValues)};
    const ShotID ring = search.addClip("C001_RING.mov", {along(5)}).front();
    const ShotID cake = search.addClip("C002_CAKE.mov", {along(6)}).front();
    writeShotAttributes(search.store, ring, {}, {{"text", "RING"}});
    writeShotAttributes(search.store, cake, {}, {{"text", "CAKE"}});
    replaceTranscript(search.store, ClipID{1}, {{ClipID{1}, {0.1, 0.8}, "ring", {}}}, {});
    // The default cut, band and answer are in force here, unlike in the fixture, so the words must
    // carry the clip past them.
    const SheetInputs defaults;
    ASSERT_EQ(defaults.options, CoverageOptions{});

    const SearchResponse searched = runSearch(search.studio, std::nullopt, search.scope, QueryParser::parse("ring"),
                                              RankingOptions::production(), {}, 10, 0, ResultUnit::moments);
    ASSERT_FALSE(searched.results.empty());
    ASSERT_EQ(searched.results.front().shot.id, ring);

    const MomentCoverage row = coverageSearch(search.studio, momentOf("ring"), search.project, defaults);
    EXPECT_NE(row.mark, MomentCoverage::Mark::missing);
    ASSERT_EQ(row.picks.size(), 1u);
    EXPECT_EQ(row.picks.front().shot.id, ring);
    // A zero text vector has no likeness to any picture, so answer is left unset instead of
    // holding a 0 that would read as a poor match.
    EXPECT_FALSE(row.answer) << "no measure of pictures the words never reached";
}

// Moments of several words find the clips that say or show them, as search
// finds them, with a picture tower that knows no words; words nobody says
// still find nothing.
TEST(CoverageRowSearchTest, MomentsOfSeveralWordsFindTheClipsThatSayOrShowThem) {
    testing::quietLogs();
    testing::SearchStudio search{std::make_shared<testing::WordlessEmbedder>(StudioStore::vectorValues)};
    const ShotID ago = search.addClip("C001.mov", {along(5)}).front();
    const ShotID together = search.addClip("C002.mov", {along(6)}).front();
    const ShotID keeper = search.addClip("C003.mov", {along(7)}).front();
    // The fourth clip will say "twenty" but not "years", which keeps it out of the first case
    // below.
    search.addClip("C004.mov", {along(8)});
    replaceTranscript(search.store, ClipID{1}, {{ClipID{1}, {0.1, 0.9}, "it was twenty years ago", {}}}, {});
    replaceTranscript(search.store, ClipID{2}, {{ClipID{2}, {0.1, 0.9}, "twenty years together", {}}}, {});
    replaceTranscript(search.store, ClipID{4}, {{ClipID{4}, {0.1, 0.9}, "twenty candles", {}}}, {});
    // A sign read in a shot with someone in it, no title card.
    writeShotAttributes(search.store, keeper, {{"faces", 1}}, {{"text", "THE LIGHTHOUSE KEEPER"}});
    const SheetInputs defaults;

    struct Case {
        std::string moment;
        std::unordered_set<ShotID> picked;
    };
    // Letter case plays no part: "Twenty" matches "twenty", and the sign in capitals matches a
    // query in small letters.
    for (const Case& c : std::vector<Case>{
             {"Twenty years", {ago, together}},
             {"the lighthouse keeper", {keeper}},
             {"golden hour light", {}},
         }) {
        SCOPED_TRACE(c.moment);
        const SearchResponse searched =
            runSearch(search.studio, std::nullopt, search.scope, QueryParser::parse(c.moment),
                      RankingOptions::production(), {}, 10, 0, ResultUnit::moments);
        // Search may also return shots ranked by picture, so results without evidence are left out
        // before comparing.
        std::unordered_set<ShotID> found;
        for (const ShotResult& result : searched.results)
            if (result.evidence) found.insert(result.shot.id);
        EXPECT_EQ(found, c.picked) << "search";

        const MomentCoverage row = coverageSearch(search.studio, momentOf(c.moment), search.project, defaults);
        std::unordered_set<ShotID> picked;
        for (const MomentPick& pick : row.picks) picked.insert(pick.shot.id);
        EXPECT_EQ(picked, c.picked);
        EXPECT_EQ(row.shots, static_cast<std::int64_t>(c.picked.size()));
        EXPECT_EQ(row.mark == MomentCoverage::Mark::missing, c.picked.empty());
    }
}

// A sheet's moments searched together make the rows each makes alone, with
// one timed step for all their searches.
TEST_F(CoverageSearchTest, MomentsSearchedTogetherMakeTheRowsEachMakesAlone) {
    search.addClip("a.mov", {along(0), along(1), along(2)}, "Cam A");
    search.addClip("b.mov", {along(1), along(0)}, "Cam B");
    search.addClip("c.mov", {along(2), along(2), along(0)});
    VoicedTurn voiced;
    voiced.turn.range = {0, 1};
    voiced.voice.key = "ben";
    inputs.voices[ClipID{1}] = {voiced};
    std::vector<Moment> moments;
    // The mix takes in plain words, a voice nobody is heard with, a camera filter alone and one
    // beside a word, so searched and unsearched moments share one batch.
    for (const std::string query : {"beach", "dog", "speaker:anna", "camera:cam-b", "beach camera:cam-a", "sunset"}) {
        moments.push_back(momentOf(query));
        // The size is read after the push, so the keys run from own/1 to own/6 and a row put in
        // the wrong place would show.
        moments.back().key = "own/" + std::to_string(moments.size());
    }
    const std::size_t before = timedSearches();
    const std::vector<MomentCoverage> together = coverageSearches(search.studio, moments, search.project, inputs);
    // Counted before the loop below, since searching a moment alone adds a timing of its own.
    EXPECT_EQ(timedSearches(), before + 1);
    ASSERT_EQ(together.size(), moments.size());
    for (std::size_t m = 0; m < moments.size(); ++m) {
        SCOPED_TRACE(moments[m].query);
        const MomentCoverage alone = coverageSearch(search.studio, moments[m], search.project, inputs);
        EXPECT_EQ(together[m], alone);
        EXPECT_EQ(together[m].moment.key, moments[m].key);
    }
    EXPECT_FALSE(together[0].picks.empty());
    // The unheard moment keeps its place in the answer although it was not searched.
    EXPECT_EQ(together[2].unheard, std::vector<std::string>{"anna"});
    EXPECT_TRUE(coverageSearches(search.studio, {}, search.project, inputs).empty());
}

} // namespace
} // namespace tarnix
