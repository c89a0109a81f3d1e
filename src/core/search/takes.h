#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/search/ranking_options.h"
#include "core/search/search_index.h"

namespace tarnix {

// Tools against repeats on a result page: near-identical takes of one setup
// and one media file imported more than once. Shots compare by when they
// were recorded and by the dot product of their mean vectors.

// (entry position, score), best first.
using RankedList = std::vector<std::pair<std::size_t, float>>;
// A kept shot's position to the takes folded under it, best take first.
using TakeGroups = std::unordered_map<std::size_t, RankedList>;

// The recording time of the shot's start in seconds since 1970. An undated
// clip is placed 10⁹ s per clip id apart, so no two undated clips ever fall
// within one take window while the shots of one are still compared.
double shotTime(const SearchIndex& index, std::size_t position);
float meanSimilarity(const SearchIndex& index, std::size_t a, std::size_t b);

// The target and every shot recorded within the take window of it whose
// mean vector is at least takeSimilarity alike.
std::vector<bool> takesMask(std::size_t target, const SearchIndex& index, const RankingOptions& options);

// Among clips that are copies of one media file only the preferred copy
// keeps its candidates: the lowest preference, then the most candidates,
// then the lowest clip id. Only clips with a preference take part: every
// copy of a file held more than once has one.
void foldDuplicateClips(const SearchIndex& index, std::vector<bool>& candidates,
                        const std::unordered_map<ClipID, std::int64_t>& preference);

struct TakeMeasures {
    std::function<double(std::size_t)> time;
    std::function<double(std::size_t)> length;
    std::function<double(std::size_t)> sharpness;
    std::function<bool(std::size_t)> hasMatchingNote;
    // Called from several threads at once.
    std::function<float(std::size_t, std::size_t)> similarity;
};

// Folds every shot that is a take of an earlier leader under the group's
// best take, which takes the leader's place and score. A takeSimilarity
// above 1 (or not a number) folds nothing.
std::pair<RankedList, TakeGroups> groupTakes(const RankedList& ranked, float takeSimilarity, double takeWindow,
                                             const TakeMeasures& measures);

// Maximal marginal relevance: at most k elements, each chosen for its score
// less its likeness to those already chosen.
RankedList diversify(const RankedList& ranked, std::size_t k, const SearchIndex& index, float lambda);

} // namespace tarnix
