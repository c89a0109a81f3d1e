#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/result_order.h"

namespace tarnix {

// A whole query text taken apart by the query parser.
struct ParsedQuery {
    std::string text; // the free words
    std::vector<std::string> negatives; // words written with a leading "-"
    std::vector<FilterPredicate> predicates;
    std::optional<ShotID> likeShot; // "like:": shots that look like this one
    std::optional<ShotID> takesShot; // "takes:": the takes of this shot
    std::optional<ResultOrder> order; // "sort:"

    // Nothing to search for; an order alone does not count.
    bool isEmpty() const;

    bool operator==(const ParsedQuery& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::ParsedQuery> {
    std::size_t operator()(const tarnix::ParsedQuery& query) const noexcept;
};
