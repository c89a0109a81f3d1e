/*
 * Compares and hashes facets, and fills in the steering values a response was not given.
 */
#include "domain/search/search_response.h"

#include <utility>

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

bool Facet::operator==(const Facet& other) const {
    return canonicallyEqual(attribute, other.attribute) && canonicallyEqual(value, other.value) && count == other.count;
}

SearchResponse::SearchResponse(std::vector<ShotResult> results, std::vector<Facet> facets, std::int64_t matching,
                               std::optional<std::vector<Facet>> steeringFacets,
                               std::optional<std::int64_t> steeringBase)
    : results(std::move(results)), facets(std::move(facets)), matching(matching),
      steeringFacets(steeringFacets ? std::move(*steeringFacets) : this->facets),
      steeringBase(steeringBase.value_or(matching)) {}

} // namespace tarnix

std::size_t std::hash<tarnix::Facet>::operator()(const tarnix::Facet& facet) const noexcept {
    using namespace tarnix;
    std::size_t seed = canonicalHash(facet.attribute);
    hashCombine(seed, canonicalHash(facet.value));
    hashCombine(seed, std::hash<std::int64_t>{}(facet.count));
    return seed;
}
