#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/search/search_index.h"
#include "core/search/value_words.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/result_order.h"
#include "domain/search/search_response.h"

namespace tarnix {

// One mask per predicate: which entries of the index it lets through.
using PredicateMasks = std::vector<std::shared_ptr<const std::vector<bool>>>;

// Attribute by attribute, the values of the shots that pass the masks of the
// other attributes' predicates, most shots first, so that a filter never
// hides the other values of its own attribute.
std::vector<Facet> countFacets(const ValueWords& words, const std::vector<FilterPredicate>& predicates,
                               const PredicateMasks& masks);
// The values of the given shots alone, and how many shots were given.
std::pair<std::vector<Facet>, std::int64_t> steeringFacetsOf(const std::vector<std::size_t>& positions,
                                                             const ValueWords& words);
// A stable sort by a "sort:" word, ties going to the file name (ignoring
// case, digits by value) and then to the earlier shot.
std::vector<std::size_t> sortByResultOrder(std::vector<std::size_t> positions, ResultOrder order,
                                           const SearchIndex& index);

} // namespace tarnix
