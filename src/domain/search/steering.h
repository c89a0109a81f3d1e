#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "domain/search/completion.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/search_response.h"

namespace tarnix {

// One refinement offered under the results: a value that would split them
// usefully, one click away from being added to the query.
struct Steer {
    std::string attribute;
    std::string value;
    std::int64_t count = 0; // base results that carry the value
    std::string token; // attribute, ":" and the quoted value
    Completion::Kind kind = Completion::Kind::value;

    // The short phrase for one value of an attribute ("wide shot", "no speech").
    static std::string title(std::string_view attribute, std::string_view value);
    std::string title() const { return title(attribute, value); }

    bool operator==(const Steer& other) const;
};

// Choosing refinements and wording the one-line summary of a search.
struct Steering {
    Steering() = delete;

    // Attributes and values never offered as refinements, matched exactly.
    static const std::set<std::string, std::less<>>& ignoredAttributes();
    static const std::set<std::string, std::less<>>& ignoredValues();

    // How much a split on the attribute is worth.
    static double weight(std::string_view attribute);
    // The binary entropy of count out of total: 1 for an even split, toward
    // 0 for lopsided ones, 0 for none or all.
    static double entropy(std::int64_t count, std::int64_t total);

    // At most `limit` refinements, best split first, at most one per
    // attribute and none on an attribute the query already filters on.
    static std::vector<Steer> offer(const std::vector<Facet>& facets, std::int64_t base,
                                    const std::vector<FilterPredicate>& predicates, std::int64_t limit);

    // "12 clips · 340 shots · mostly beach, wide shot". Without a base the
    // matching count stands in; clips is given for results folded per clip;
    // strong, the results on display that are not weak, is given only by
    // callers that tell weak results apart.
    static std::string summary(const std::vector<Facet>& facets, std::int64_t matching, std::int64_t shown,
                               std::optional<std::int64_t> base, std::int64_t limit, std::optional<std::int64_t> clips,
                               std::optional<std::int64_t> strong);
};

} // namespace tarnix

template <>
struct std::hash<tarnix::Steer> {
    std::size_t operator()(const tarnix::Steer& steer) const noexcept;
};
