/*
 * Checks the search pipeline on small studios built by the test support code. One part ranks clips
 * that hold the same file by whether the file can be reached and has a proxy, and follows how long
 * that ranking stays cached. The voice tests run whole searches and read `sweptTurns` between
 * them, so the order of searches and of changes to the turns matters. The last part adds vectors
 * of unequal length.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/people/people_state.h"
#include "core/search/rank_inputs.h"
#include "core/search/search_caches.h"
#include "core/search/search_pipeline.h"
#include "core/search/search_state.h"
#include "support/people_fixture.h"
#include "support/search_entries.h"
#include "support/search_studio.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

TEST(SearchPipelineTest, DuplicatePreferenceAvoidsUnreachableCopiesAndThoseWithoutProxies) {
    testing::quietLogs();
    testing::StudioService service;
    Studio& studio = service.studio;
    const auto copy = [&](std::int64_t clip, std::int64_t bytes) {
        // Every copy gets the same length and recording date, so `bytes` alone tells the files
        // apart: 500 for clips 1 and 2, 700 for clip 3.
        IndexEntry entry = testing::shotEntry(clip, clip, {0, 5}, testing::vectorOf({}), Date{1000});
        entry.clip.path = (service.dir / ("copy" + std::to_string(clip) + ".mov")).string();
        entry.bytes = bytes;
        std::ofstream(entry.clip.path) << "x";
        return entry;
    };
    // Clips 1 and 2 are one file; clip 3 another.
    const SearchIndex index = testing::indexOf({copy(1, 500), copy(2, 500), copy(3, 700)});
    // Only clip 1 gets a proxy folder, so it ranks 0 and clip 2 ranks 1. Clip 3 shares its file
    // with no other clip and stays out of the map.
    std::filesystem::create_directories(studio.proxy.proxyFolder(ClipID{1}));
    studio.search.searchCaches->drop(3); // as the index's load does
    using Preferences = std::unordered_map<ClipID, std::int64_t>;
    EXPECT_EQ(loadDuplicatePreference(studio, index), (Preferences{{ClipID{1}, 0}, {ClipID{2}, 1}}));

    // Kept until the number of entries changes.
    std::filesystem::remove(index.entry(0).clip.path);
    studio.search.searchCaches->drop(3);
    EXPECT_EQ(loadDuplicatePreference(studio, index), (Preferences{{ClipID{1}, 0}, {ClipID{2}, 1}}));
    // A count other than 3 discards the map. Clip 1 now ranks 2: its file is gone, and that
    // outweighs the proxy folder it still has.
    studio.search.searchCaches->drop(2);
    EXPECT_EQ(loadDuplicatePreference(studio, index), (Preferences{{ClipID{1}, 2}, {ClipID{2}, 1}}));

    studio.search.searchCaches->drop(3);
    EXPECT_TRUE(loadDuplicatePreference(studio, testing::indexOf({copy(1, 500), copy(3, 700)})).empty());
}

struct SearchVoicesTest : testing::PeopleStudio {
    ClipID clip = addClip("/m/a.mov", 2);

    // `clip` is initialised before this body runs, so the row whose state is set already exists.
    SearchVoicesTest() { setIndexState(store, clip, IndexState::indexed, std::nullopt); }

    std::vector<ShotID> found(std::vector<FilterPredicate> predicates) {
        ParsedQuery parsed;
        parsed.predicates = std::move(predicates);
        return testing::shotsOf(runSearch(studio, std::vector<ProjectID>{project},
                                          SearchScope{SearchScope::Everything{}}, parsed, RankingOptions::production(),
                                          {}, 60, 0, ResultUnit::moments)
                                    .results);
    }
};

TEST_F(SearchVoicesTest, FiltersOnPeopleAndSpeakersSweepTheTurnsThatChangedSinceTheLastSweep) {
    addTurns(clip, {{{0, 1}, 0, testing::axis(0)}});
    EXPECT_EQ(found({}), shotsOf(clip));
    // Still empty, since no search so far has needed the voices. A filter on speakers or people
    // fills it with the stamp of the turns it swept.
    EXPECT_EQ(studio.people.sweptTurns, std::nullopt) << "a search on other attributes swept the voices";

    EXPECT_EQ(found({{"speaker", "voice 1"}}), std::vector<ShotID>{shotsOf(clip)[0]});
    EXPECT_EQ(studio.people.sweptTurns, speakerTurnStamp(store));

    // The clip diarized again: the voice now speaks over the second shot.
    addTurns(clip, {{{1, 2}, 0, testing::axis(0)}});
    // The matches are ignored here; the search is run for its sweep, which must bring the stamp up
    // to the new turns.
    found({{"person", FilterPredicate::Op::notEquals, {"nobody"}}});
    EXPECT_EQ(studio.people.sweptTurns, speakerTurnStamp(store)) << "any operator on people sweeps";
    EXPECT_EQ(found({{"speaker", "voice 1"}}), std::vector<ShotID>{shotsOf(clip)[1]});
}

TEST(SearchPipelineTest, VectorSumRunsOverTheShorter) {
    // Only the first 512 places are added, 1 + 2 = 3, and the 256 left over in the longer vector
    // are dropped. An empty side therefore gives an empty sum.
    EXPECT_EQ(vectorSum(std::vector<float>(512, 1.0f), std::vector<float>(768, 2.0f)), std::vector<float>(512, 3.0f));
    EXPECT_TRUE(vectorSum({}, {1, 2}).empty());
}

} // namespace
} // namespace tarnix
