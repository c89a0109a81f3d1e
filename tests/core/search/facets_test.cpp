/*
 * Checks facet counting and result ordering against small in-memory indexes built with indexOf.
 * Entries are addressed by their position in the list given to indexOf, not by shot id.
 * countFacets takes the filters with one mask each, while steeringFacetsOf takes a plain list of
 * positions and also returns how many entries it counted over. Facet lists are compared in order,
 * so the expectations fix the sorting as well as the counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/search/facets.h"
#include "core/search/ranking_engine.h"
#include "support/search_entries.h"

namespace tarnix {
namespace {

using testing::indexOf;
using testing::shotEntry;

// The number serves as both clip and shot id, so each entry is the only shot of its own clip.
// Commas in `tags` separate subject values.
IndexEntry cameraShot(std::int64_t shot, const std::string& camera, const std::string& tags = "") {
    IndexEntry entry = shotEntry(shot, shot, {0, 5});
    entry.clip.cameraLabel = camera;
    entry.text["subject"] = tags;
    return entry;
}

// Masks line up with the predicates by index, which is how countFacets can tell which mask belongs
// to which attribute.
PredicateMasks masksOf(const std::vector<FilterPredicate>& predicates, const SearchIndex& index) {
    PredicateMasks masks;
    for (const FilterPredicate& predicate : predicates)
        masks.push_back(std::make_shared<const std::vector<bool>>(predicateMask(predicate, index)));
    return masks;
}

std::vector<Facet> facetsOf(const std::vector<Facet>& facets, const std::string& attribute) {
    std::vector<Facet> kept;
    for (const Facet& facet : facets)
        if (facet.attribute == attribute) kept.push_back(facet);
    return kept;
}

TEST(FacetsTest, AFilterNeverNarrowsItsOwnAttribute) {
    const SearchIndex index = indexOf(
        {cameraShot(1, "a", "dog"), cameraShot(2, "b", "dog"), cameraShot(3, "b", "cat"), cameraShot(4, "c", "cat")});
    const std::vector<FilterPredicate> predicates{{"camera", "a"}, {"subject", "dog"}};
    const auto words = ValueWords::of(index);
    const std::vector<Facet> facets = countFacets(*words, predicates, masksOf(predicates, index));
    // Cameras under the subject filter alone; subjects under the camera filter alone.
    EXPECT_EQ(facetsOf(facets, "camera"), (std::vector<Facet>{{"camera", "a", 1}, {"camera", "b", 1}}));
    // Only shot 1 has camera "a", so "cat" is left out rather than listed with a count of 0.
    EXPECT_EQ(facetsOf(facets, "subject"), (std::vector<Facet>{{"subject", "dog", 1}}));
    // Attributes come in the facet order.
    ASSERT_FALSE(facets.empty());
    EXPECT_EQ(facets.front().attribute, "camera");
}

TEST(FacetsTest, CountsRepeatsAndOrdersTiesByText) {
    // The repeated "zebra" in one entry counts twice, which ties it with "dog", found once in each
    // entry; "dog" then comes first by text. Camera "a" precedes "b" although "b" is at position
    // 0.
    const SearchIndex index = indexOf({cameraShot(1, "b", "zebra,dog,zebra"), cameraShot(2, "a", "dog")});
    const auto [facets, base] = steeringFacetsOf({0, 1}, *ValueWords::of(index));
    EXPECT_EQ(base, 2);
    EXPECT_EQ(facetsOf(facets, "camera"), (std::vector<Facet>{{"camera", "a", 1}, {"camera", "b", 1}}));
    EXPECT_EQ(facetsOf(facets, "subject"), (std::vector<Facet>{{"subject", "dog", 2}, {"subject", "zebra", 2}}));

    const auto [none, zero] = steeringFacetsOf({}, *ValueWords::of(index));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(zero, 0);
}

TEST(FacetsTest, ResultOrdersFallBackOnNameAndStart) {
    auto shot = [](std::int64_t clip, std::int64_t id, double start, double length, const std::string& name,
                   std::optional<Date> recorded) {
        IndexEntry entry = shotEntry(clip, id, {start, start + length}, testing::vectorOf({}), recorded);
        entry.clip.filename = name;
        return entry;
    };
    // Position: 0 A10 at 100 s, 1 a2 undated, 2 and 3 one clip at 50 s (its later shot first), 4 B1 at 100 s.
    const SearchIndex index = indexOf({shot(1, 1, 0, 5, "A10.mov", Date{100}), shot(2, 2, 0, 1, "a2.mov", std::nullopt),
                                       shot(3, 4, 20, 2, "C.mov", Date{50}), shot(3, 3, 0, 8, "C.mov", Date{50}),
                                       shot(5, 5, 0, 3, "B1.mov", Date{100})});
    struct Case {
        ResultOrder order;
        std::vector<std::size_t> sorted;
    };
    // Ties fall back on ascending name, then start, even when the main order descends: newest puts
    // 0 (A10) before 4 (B1), and 3 (start 0) before 2 (start 20). Names compare without case and
    // with digits as numbers, so a2 comes before A10. The undated shot counts as earliest.
    for (const Case& c : std::vector<Case>{
             {ResultOrder::oldest, {1, 3, 2, 0, 4}},
             {ResultOrder::best, {1, 3, 2, 0, 4}},
             {ResultOrder::newest, {0, 4, 3, 2, 1}},
             {ResultOrder::longest, {3, 0, 4, 2, 1}},
             {ResultOrder::shortest, {1, 2, 4, 0, 3}},
             {ResultOrder::name, {1, 0, 4, 3, 2}},
             {ResultOrder::imported, {4, 3, 2, 1, 0}},
         }) {
        SCOPED_TRACE(std::string(toText(c.order)));
        EXPECT_EQ(sortByResultOrder({0, 1, 2, 3, 4}, c.order, index), c.sorted);
    }
}

} // namespace
} // namespace tarnix
