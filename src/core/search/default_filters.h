#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/search/search_caches.h"
#include "core/search/search_index.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/search_response.h"

namespace tarnix {

class Studio;

// The predicates with what every search leaves out unless it names the
// attribute: excluded clips, rejected shots and, unless stills are wanted,
// stills.
std::vector<FilterPredicate> withDefaultFilters(std::vector<FilterPredicate> predicates, bool includeStills);

// For every faceted attribute, the values of the entries that pass every
// predicate and how many shots carry each (a value twice in one shot counts
// twice).
ValueCounts valueCounts(const std::vector<FilterPredicate>& predicates, const SearchIndex& index,
                        const ValueWords& words);

// The counted values of one attribute (or of every faceted one) that the
// typed text matches, grouped by attribute. Counts once per predicate list,
// kept in the studio's search caches.
std::vector<Facet> valueFacets(Studio& studio, std::string_view typed, std::optional<std::string_view> attribute,
                               const std::vector<FilterPredicate>& predicates, const SearchIndex& index);

// What a search without filters derives from the index: its value words,
// the default filters' masks and the facets they count. Reads the index
// alone, so a load works it out off the main thread with its reads, and the
// first search finds it as every later one does.
SearchCaches derivedForSearch(const SearchIndex& index);

// The value words of the studio's index, kept in its search caches until
// they are dropped with the index's next change.
std::shared_ptr<const ValueWords> cachedValueWords(Studio& studio, const SearchIndex& index);

} // namespace tarnix
