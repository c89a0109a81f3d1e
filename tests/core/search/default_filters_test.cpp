#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/search/default_filters.h"
#include "core/search/search_caches.h"
#include "core/search/search_state.h"
#include "support/search_entries.h"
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
    entries[0].clip.cameraLabel = "Alpha";
    entries[1].clip.cameraLabel = "alpha";
    entries[2].clip.cameraLabel = "beta";
    entries[2].shot.rejected = true;
    const SearchIndex index = testing::indexOf(entries);
    const std::vector<FilterPredicate> defaults = withDefaultFilters({}, false);

    EXPECT_EQ(valueFacets(service.studio, "", "camera", defaults, index), (std::vector<Facet>{{"camera", "alpha", 2}}));
    EXPECT_EQ(valueFacets(service.studio, "al", std::nullopt, {}, index), (std::vector<Facet>{{"camera", "alpha", 2}}));
    // The same predicates read the kept counts; others count again.
    service.studio.search.searchCaches->completionCounts->second["camera"]["kept"] = 9;
    EXPECT_EQ(valueFacets(service.studio, "kept", "camera", {}, index), (std::vector<Facet>{{"camera", "kept", 9}}));
    EXPECT_TRUE(valueFacets(service.studio, "kept", "camera", defaults, index).empty());

    service.studio.search.searchCaches->drop(0);
    EXPECT_TRUE(valueFacets(service.studio, "", std::nullopt, {}, SearchIndex{}).empty());
}

} // namespace
} // namespace tarnix
