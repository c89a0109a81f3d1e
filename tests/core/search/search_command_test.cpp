/*
 * Runs whole searches through the search command against a small studio and checks the answer, the
 * work done for it and the timing recorded. Clips are added with made-up shot vectors, and search
 * or moreLikeThis is then called as a client would call it. The counter words->embedded tells
 * whether the text encoder was used, which browsing and searching by a shot must avoid. Timings
 * pass through the service queue, so a test drains it before it reads them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/search/projects_in_scope.h"
#include "core/search/search_caches.h"
#include "core/search/search_command.h"
#include "core/search/search_pipeline.h"
#include "core/search/search_state.h"
#include "core/studio/user_message.h"
#include "store/annotations.h"
#include "store/transcripts.h"
#include "store/usage.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

using testing::along;
using testing::shotsOf;

// GoogleTest builds a new fixture for each test, so the store, the caches and the encoding counter
// start afresh. Inside tarnix, the name testing means tarnix::testing, hence the leading colons on
// the GoogleTest base.
struct SearchCommandTest : ::testing::Test, testing::SearchStudio {
    void SetUp() override { testing::quietLogs(); }
};

TEST_F(SearchCommandTest, NothingIndexedAnswersEmptyWithoutEncoding) {
    const SearchResponse response = search(studio, {.query = "beach", .scope = scope}).response;
    EXPECT_TRUE(response.results.empty());
    EXPECT_EQ(response.matching, 0);
    EXPECT_EQ(words->embedded, 0);
}

TEST_F(SearchCommandTest, FiltersAloneBrowseWithoutModelOrFullTextWork) {
    const std::vector<ShotID> shots = addClip("a.mov", {along(0), along(1)});
    // A filter given to the command narrows like one typed in the text.
    const SearchResponse response =
        search(studio,
               {.query = "sort:longest", .scope = scope, .filters = {{"dur", FilterPredicate::Op::atLeast, {"0.5"}}}})
            .response;
    // Both shots are equally long, so the sort leaves them in their order in the clip.
    EXPECT_EQ(shotsOf(response.results), shots);
    EXPECT_EQ(response.matching, 2);
    EXPECT_EQ(words->embedded, 0);
    EXPECT_EQ(search(studio, {.query = "", .scope = scope, .filters = {{"dur", FilterPredicate::Op::atLeast, {"5"}}}})
                  .response.matching,
              0);
}

TEST_F(SearchCommandTest, TheAnswerCarriesTheQueryAsReadAndTheScopeItCovered) {
    addClip("a.mov", {along(0)});
    const FilterPredicate filter{"dur", FilterPredicate::Op::atLeast, {"0.5"}};
    const SearchAnswer answer = search(studio, {.query = " beach camera:A ", .scope = scope, .filters = {filter}});
    EXPECT_EQ(answer.parsed.text, "beach");
    // The typed predicates first, then the filters given beside the text.
    ASSERT_EQ(answer.parsed.predicates.size(), 2u);
    // The camera predicate has left the text, which is trimmed down to "beach", and it stands
    // before the filter passed beside the query.
    EXPECT_EQ(answer.parsed.predicates[0].attribute, "camera");
    EXPECT_EQ(answer.parsed.predicates[1], filter);
    EXPECT_EQ(answer.scope, scope);
    // A sort order alone counts as an empty query, as it neither describes nor narrows anything.
    EXPECT_TRUE(search(studio, {.query = "sort:longest", .scope = scope}).parsed.isEmpty());
}

TEST_F(SearchCommandTest, TheTrimmedQueryIsTheTimingDetail) {
    addClip("a.mov", {along(0)});
    search(studio, {.query = "  beach ", .scope = scope});
    // The timing row is written by the queue; read before the drain, it might not be there yet.
    service.queue.drain();
    const std::vector<RecentTiming> rows = recentTimings(store, "search", 10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].detail, "beach");
}

TEST_F(SearchCommandTest, ASpokenWordRanksTheShotWhereItIsSaidFirst) {
    // Three shots alike in picture; only the second of clip b says the word.
    addClip("a.mov", {along(0, 0.5f)});
    const std::vector<ShotID> spoken = addClip("b.mov", {along(0, 0.5f), along(0, 0.5f)});
    // Relies on b.mov being listed last, as the clip added most recently.
    const ClipID clip = tarnix::clipsIn(store, project).back().id;
    replaceTranscript(
        store, clip,
        {{clip, {1.2, 1.9}, "well hello there", {{{1.2, 1.4}, "well"}, {{1.4, 1.6}, "hello"}, {{1.6, 1.9}, "there"}}}},
        {});
    const SearchResponse response = search(studio, {.query = "hello", .scope = scope}).response;
    ASSERT_FALSE(response.results.empty());
    const ShotResult& first = response.results.front();
    EXPECT_EQ(first.shot.id, spoken[1]);
    EXPECT_EQ(first.why, (std::vector<std::string>{"said: well hello there"}));
    // The word "hello" starts at 1.4 s and the lead of 0.3 s gives 1.1 s, still inside the second
    // shot. The reason shown quotes the whole sentence, while the time follows the single word.
    EXPECT_NEAR(first.hitTime, 1.1, 1e-9); // 0.3 s before the word
    EXPECT_TRUE(first.evidence);
}

TEST_F(SearchCommandTest, AQueryPastTheBoundsIsRefusedUntimedAndOneWithinThemAnswers) {
    const std::vector<ShotID> spoken = addClip("a.mov", {along(0), along(1)});
    const ClipID clip = tarnix::clipsIn(store, project).back().id;
    replaceTranscript(store, clip, {{clip, {0.2, 0.9}, "sunset harbour", {}}}, {});
    const auto repeated = [](std::string_view word, std::size_t count) {
        std::string query;
        for (std::size_t i = 0; i < count; ++i) (query += word) += ' ';
        return query;
    };
    struct Case {
        std::string query;
        bool refused;
    };
    // The first case sits right at the word limit and must still answer. Each refused one breaks a
    // single bound: 501 words of 7 bytes come to 3507 bytes, far below 16 KB, while 300 words of
    // 61 bytes make 18300 bytes but stay under 500 words. The case with the comma passes the byte
    // limit by one.
    const std::vector<Case> cases{
        {repeated("sunset harbour", searchQueryMaxWords / 2), false},
        {repeated("sunset", searchQueryMaxWords + 1), true},
        // One "word" of 16 KB and more: its pieces would each be a full-text word.
        {std::string(searchQueryMaxBytes / 2, 'a') + "," + std::string(searchQueryMaxBytes / 2, 'b'), true},
        {repeated(std::string(60, 'x'), 300), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.size());
        if (c.refused) {
            // Written out instead of EXPECT_THROW because userMessage needs the exception in
            // flight, and std::current_exception returns it only while the handler runs. An
            // exception of another type leaves the test and fails it.
            try {
                search(studio, {.query = c.query, .scope = scope});
                ADD_FAILURE() << "answered";
            } catch (const QueryTooLong&) {
                EXPECT_EQ(userMessage(std::current_exception()),
                          "That search is too long: use at most 500 words and 16 KB of text.");
            }
        } else {
            const SearchResponse response = search(studio, {.query = c.query, .scope = scope}).response;
            ASSERT_FALSE(response.results.empty());
            EXPECT_EQ(response.results.front().shot.id, spoken[0]);
        }
    }
    service.queue.drain();
    // Of the four cases one is answered, so exactly one row is expected.
    EXPECT_EQ(recentTimings(store, "search", 10).size(), 1u) << "a refused query is neither run nor timed";
}

TEST_F(SearchCommandTest, ClipsAreFoldedFromEnoughShots) {
    // 70 clips of three shots each, every shot a match: a page of 60 clips
    // needs the 180 shots asked beyond the first 60.
    for (int k = 0; k < 70; ++k) addClip("clip" + std::to_string(k) + ".mov", {along(0), along(0), along(0)});
    RankingOptions options;
    options.takes = false;
    const SearchResponse clips =
        search(studio, {.query = "beach", .scope = scope, .unit = ResultUnit::clips, .options = options}).response;
    // No limit is given, so the default page of 60 applies, counted in clips and not in shots.
    ASSERT_EQ(clips.results.size(), 60u);
    std::unordered_set<ClipID> distinct;
    for (const ShotResult& result : clips.results) distinct.insert(result.clip.id);
    EXPECT_EQ(distinct.size(), 60u);
    // The total still counts shots, 70 times 3, even though the results are folded into clips.
    EXPECT_EQ(clips.matching, 210);
    // A negative count above the page counts as none.
    EXPECT_EQ(search(studio, {.query = "beach", .scope = scope, .limit = 10, .above = -5, .options = options})
                  .response.results.size(),
              10u);
}

TEST_F(SearchCommandTest, FacetCountsAreKeptForTheSameFilters) {
    addClip("a.mov", {along(0), along(1)});
    search(studio, {.query = "beach", .scope = scope});
    ASSERT_TRUE(studio.search.searchCaches->facets);
    // A facet that no real count would give for this studio. If it comes back, the answer was
    // taken from the cache; if not, the facets were counted again.
    const std::vector<Facet> marked{{"camera", "kept", 7}};
    studio.search.searchCaches->facets->second = marked;
    // Other words, same filters: the kept counts.
    EXPECT_EQ(search(studio, {.query = "dog", .scope = scope}).response.facets, marked);
    // Another filter: counted again.
    EXPECT_NE(search(studio, {.query = "dog rejected:yes", .scope = scope}).response.facets, marked);
}

TEST_F(SearchCommandTest, MoreLikeThisSearchesByTheShotsOwnVector) {
    const std::vector<ShotID> shots = addClip("a.mov", {along(1), along(0, 0.9f)});
    const std::vector<ShotID> others = addClip("b.mov", {along(1, 0.8f)});
    const std::vector<ShotResult> results = moreLikeThis(studio, shots[0], "", scope, {}, 10);
    // The shot itself ranks first, with 1, then the shot of b.mov along the same axis with 0.8.
    // The second shot of a.mov has a larger value, 0.9, but on another axis, so its similarity is
    // 0. Whether it is listed at all is left open by asking for at least two results.
    ASSERT_GE(results.size(), 2u);
    EXPECT_EQ(results[0].shot.id, shots[0]);
    EXPECT_EQ(results[1].shot.id, others[0]);
    EXPECT_EQ(words->embedded, 0);
    EXPECT_EQ(shotCountInScope(studio, scope), 3);
}

} // namespace
} // namespace tarnix
