#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/search/rank_inputs.h"
#include "domain/search/search_response.h"

namespace tarnix {

// Filters, scores, fuses and orders the entries of the inputs' index into a
// page of results with facets and counts. A pure function of its inputs: it
// reads no store, calls no model and never fails, so it runs off the main
// thread on a copy.
SearchResponse rankShots(const RankInputs& inputs);
// Each run's response, the same to the bit as rankShots gives it, with the
// runs over one index reading its rows together: its mean rows once for
// all their vectors, then their candidates' frame rows once.
std::vector<SearchResponse> rankShotsTogether(const std::vector<const RankInputs*>& inputs);

// Which entries of the index the predicate lets through.
std::vector<bool> predicateMask(const FilterPredicate& predicate, const SearchIndex& index);

// Mean and population deviation of the masked values: (0, 1) for fewer
// than two, the deviation floored at 0.0001.
std::pair<float, float> maskedMeanAndDeviation(const std::vector<float>& values, const std::vector<bool>& mask);
// The k-th largest masked value, or the smallest when fewer are masked.
std::optional<float> notePageAnchor(std::int64_t k, const std::vector<float>& values, const std::vector<bool>& mask);
// Each list adds weight / (k + rank) to its elements; lists of weight 0 or
// less add nothing.
std::vector<float> reciprocalRankFusion(const std::vector<std::pair<std::vector<std::size_t>, float>>& lists,
                                        std::size_t count, float k);

} // namespace tarnix
