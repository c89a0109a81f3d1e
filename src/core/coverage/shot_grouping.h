#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/search/search_index.h"
#include "domain/base/id.h"

namespace tarnix {

// How a project's look-alike shots are gathered into groups. The defaults
// are the studio's own for found groups.
struct GroupOptions {
    std::set<std::string> plain; // words that never name a group, beside the built-in ones
    std::optional<double> splitShare = 0.5; // share of all shots above which a group is split finely
    std::optional<float> mergeAlike = 0.85f; // likeness at which groups of nested words merge
    bool coupleIsWedding = true; // read by the caller: "couple" is plain outside weddings
    bool noCards = true; // slates, cards and screen inserts join no group

    bool operator==(const GroupOptions&) const = default;
};

// Shots that look alike: positions in the entries of the index the group
// was made from, the most typical first, and one to three words naming it.
struct FoundGroup {
    std::vector<std::size_t> members;
    std::vector<std::string> words;

    bool operator==(const FoundGroup&) const = default;
};

// The seeds and the smallest group size of a grouping of `eligible` shots.
struct GroupSizes {
    std::size_t seeds = 0;
    std::size_t smallest = 0;
};
GroupSizes groupSizes(std::size_t eligible);

// The project's usable shots of the index gathered into groups, largest
// first; none below six usable shots. Pure: runs on a copy of the index.
std::vector<FoundGroup> groupShots(ProjectID project, const GroupOptions& options, const SearchIndex& index);

// Spherical k-means over the positions' mean vectors with farthest-point
// seeding; centres at least `threshold` alike are joined, and groups below
// `smallest` members dropped. Largest group first, most typical member first.
std::vector<std::vector<std::size_t>> clusterShots(const SearchIndex& index, const std::vector<std::size_t>& positions,
                                                   std::size_t seeds, std::size_t smallest, float threshold);

// At most three value words that set the members apart from the population,
// in attribute order.
std::vector<std::string> groupWords(const SearchIndex& index, const std::vector<std::size_t>& members,
                                    const std::vector<std::size_t>& population, const std::set<std::string>& plain);

// Whether the shot at the position looks like a slate, card or screen insert.
bool looksLikeCard(const SearchIndex& index, std::size_t position);

// The best likeness of the vector to the shot's centre frames; -1 without any.
float centreFrameMatch(const SearchIndex& index, std::size_t position, const std::vector<float>& vector);

} // namespace tarnix
