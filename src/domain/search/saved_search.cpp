/*
 * Compares and hashes saved searches over all five fields, so two with the same id still differ
 * when one is renamed or moved.
 */
#include "domain/search/saved_search.h"

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

bool SavedSearch::operator==(const SavedSearch& other) const {
    return id == other.id && canonicallyEqual(name, other.name) && canonicallyEqual(query, other.query) &&
           position == other.position && createdAt == other.createdAt;
}

} // namespace tarnix

std::size_t std::hash<tarnix::SavedSearch>::operator()(const tarnix::SavedSearch& search) const noexcept {
    using namespace tarnix;
    // Name and query use the canonical hash to match the canonical comparison in operator==; a
    // plain string hash could separate equal searches.
    std::size_t seed = std::hash<SavedSearchID>{}(search.id);
    hashCombine(seed, canonicalHash(search.name));
    hashCombine(seed, canonicalHash(search.query));
    hashCombine(seed, std::hash<std::int64_t>{}(search.position));
    hashCombine(seed, std::hash<Date>{}(search.createdAt));
    return seed;
}
