/*
 * Checks the filters a search adds by itself and the derived data kept between searches. The first
 * test compares predicate lists alone. The second counts attribute values over a small index made
 * by hand and changes the kept counts to see when they are read. The third loads a real index,
 * searches, drops the caches and searches again, expecting the same answer both ways.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/search/default_filters.h"
#include "core/search/index_loader.h"
#include "core/search/search_caches.h"
#include "core/search/search_command.h"
#include "core/search/search_state.h"
#include "support/search_entries.h"
#include "support/search_studio.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using Op = FilterPredicate::Op;

TEST(DefaultFiltersTest, DefaultsGoBehindUnlessTheirAttributeIsNamed) {
    const FilterPredicate excluded{"excluded", "no"};
    const FilterPredicate rejected{"rejected", "no"};
    const FilterPredicate stills{"kind", Op::notEquals, {"photo"}};
    struct Case {
        std::string name;
        std::vector<FilterPredicate> given;
        bool includeStills;
        std::vector<FilterPredicate> expected;
    };
    const FilterPredicate camera{"camera", "a"};
    const FilterPredicate anyRejected{"rejected", Op::notEquals, {"maybe"}};
    const FilterPredicate photos{"kind", "photo"};
    // Given predicates keep their place in front, and a default is left out as soon as its
    // attribute is named. With kind = photo given, adding kind != photo as well would leave
    // nothing to find.
    for (const Case& c : std::vector<Case>{
             {"none", {}, false, {excluded, rejected, stills}},
             {"stills wanted", {}, true, {excluded, rejected}},
             {"after the given ones", {camera}, false, {camera, excluded, rejected, stills}},
             {"rejected named, whatever its operator", {anyRejected}, false, {anyRejected, excluded, stills}},
             {"kind named", {photos}, false, {photos, excluded, rejected}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withDefaultFilters(c.given, c.includeStills), c.expected);
    }
}

TEST(DefaultFiltersTest, ValueFacetsCountOncePerPredicateList) {
    testing::quietLogs();
    testing::StudioService service;
    std::vector<IndexEntry> entries{testing::shotEntry(1, 1, {0, 5}), testing::shotEntry(2, 2, {0, 5}),
                                    testing::shotEntry(3, 3, {0, 5})};
    // "Alpha" and "alpha" count as one value, giving 2. The only beta shot is rejected, so the
    // default filters take that camera out of the facets altogether.
    entries[0].clip.cameraLabel = "Alpha";
    entries[1].clip.cameraLabel = "alpha";
    entries[2].clip.cameraLabel = "beta";
    entries[2].shot.rejected = true;
    const SearchIndex index = testing::indexOf(entries);
    const std::vector<FilterPredicate> defaults = withDefaultFilters({}, false);

    EXPECT_EQ(valueFacets(service.studio, "", "camera", defaults, index), (std::vector<Facet>{{"camera", "alpha", 2}}));
    // With no attribute named, the values of all attributes are searched for "al". This call also
    // leaves the counts for the empty predicate list in the cache, which the change below relies
    // on.
    EXPECT_EQ(valueFacets(service.studio, "al", std::nullopt, {}, index), (std::vector<Facet>{{"camera", "alpha", 2}}));
    // The same predicates read the kept counts; others count again.
    service.studio.search.searchCaches->completionCounts->second["camera"]["kept"] = 9;
    // No shot has a camera "kept", so a count of 9 proves that the cache was read.
    EXPECT_EQ(valueFacets(service.studio, "kept", "camera", {}, index), (std::vector<Facet>{{"camera", "kept", 9}}));
    EXPECT_TRUE(valueFacets(service.studio, "kept", "camera", defaults, index).empty());

    // Clears the counts taken from the filled index before an empty one is asked.
    service.studio.search.searchCaches->drop(0);
    EXPECT_TRUE(valueFacets(service.studio, "", std::nullopt, {}, SearchIndex{}).empty());
}

// A load derives what a search without filters needs, so that the first
// search after it derives nothing; its answer is the one a search that
// derives everything itself gives.
TEST(DefaultFiltersTest, TheFirstSearchAfterALoadFindsWhatItNeedsDerived) {
    testing::quietLogs();
    testing::SearchStudio s;
    s.addClip("a.mov", {testing::along(0), testing::along(1)}, "Alpha");
    const std::vector<ShotID> rejected = s.addClip("b.mov", {testing::along(0), testing::along(2)}, "Beta");
    s.addClip("c.mov", {testing::along(0, 0.5f)}, "Beta");
    // Done before the load, so that the index and the data derived with it already know of the
    // rejection.
    setShotsRejected(s.store, {rejected[0]}, true);
    SearchCaches& caches = *s.studio.search.searchCaches;

    loadIndex(s.studio, std::vector<ProjectID>{s.project});
    // Holding this pointer keeps the words alive, so words derived anew would have to sit at
    // another address and the comparison after the search can tell.
    const std::shared_ptr<const ValueWords> words = caches.valueWords;
    ASSERT_TRUE(words);
    // One mask for each default predicate, three in all.
    EXPECT_EQ(caches.masks.size(), withDefaultFilters({}, false).size());
    const SearchResponse first = search(s.studio, {.query = "beach", .scope = s.scope}).response;
    EXPECT_EQ(caches.valueWords, words) << "the search derived the value words again";

    // Forces the next search to derive everything itself, for comparison with the answer above.
    dropSearchCaches(s.studio);
    const SearchResponse derivedBySearch = search(s.studio, {.query = "beach", .scope = s.scope}).response;
    // Compared by shot ids first, which reads more easily on a failure than whole results.
    EXPECT_EQ(testing::shotsOf(first.results), testing::shotsOf(derivedBySearch.results));
    EXPECT_EQ(first.results, derivedBySearch.results);
    EXPECT_EQ(first.facets, derivedBySearch.facets);
    EXPECT_EQ(first.matching, derivedBySearch.matching);
    std::vector<Facet> cameras;
    std::copy_if(first.facets.begin(), first.facets.end(), std::back_inserter(cameras),
                 [](const Facet& facet) { return facet.attribute == "camera"; });
    // Beta has three shots, one in c.mov and two in b.mov, of which one is rejected: 2 is right
    // and 3 would mean the filter was missed.
    EXPECT_EQ(cameras, (std::vector<Facet>{{"camera", "alpha", 2}, {"camera", "beta", 2}}))
        << "the rejected shot is counted";
}

} // namespace
} // namespace tarnix
