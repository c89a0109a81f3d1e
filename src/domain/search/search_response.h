#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/search/shot_result.h"

namespace tarnix {

// How many matching shots carry one value of a faceted attribute.
struct Facet {
    std::string attribute; // a word of Attribute::faceted
    std::string value;
    std::int64_t count = 0;

    bool operator==(const Facet& other) const;
};

// The hits of one search and the facet counts shown beside them.
struct SearchResponse {
    std::vector<ShotResult> results; // in the order the search returns them
    std::vector<Facet> facets;
    std::int64_t matching = 0; // every shot that matched; results may hold fewer
    std::vector<Facet> steeringFacets; // what steering refinements are drawn from
    std::int64_t steeringBase = 0; // the count the steering facets are relative to

    // Without their own steering facets and base, steering works from the
    // facets and the matching count.
    SearchResponse(std::vector<ShotResult> results, std::vector<Facet> facets, std::int64_t matching,
                   std::optional<std::vector<Facet>> steeringFacets = std::nullopt,
                   std::optional<std::int64_t> steeringBase = std::nullopt);
};

} // namespace tarnix

template <>
struct std::hash<tarnix::Facet> {
    std::size_t operator()(const tarnix::Facet& facet) const noexcept;
};
