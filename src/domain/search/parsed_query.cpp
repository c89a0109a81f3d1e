/*
 * Decides when a parsed query is empty, and compares and hashes queries field by field.
 */
#include "domain/search/parsed_query.h"

#include <string_view>

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

bool ParsedQuery::isEmpty() const {
    // A query of only "sort:newest" is empty here, yet differs from a default query, because
    // operator== also compares the order.
    return text.empty() && negatives.empty() && predicates.empty() && !likeShot && !takesShot;
}

bool ParsedQuery::operator==(const ParsedQuery& other) const {
    return canonicallyEqual(text, other.text) && canonicallyEqualAll(negatives, other.negatives) &&
           predicates == other.predicates && likeShot == other.likeShot && takesShot == other.takesShot &&
           order == other.order;
}

} // namespace tarnix

std::size_t std::hash<tarnix::ParsedQuery>::operator()(const tarnix::ParsedQuery& query) const noexcept {
    using namespace tarnix;
    std::size_t seed = canonicalHash(query.text);
    hashCombine(seed, canonicalHashAll(query.negatives));
    hashCombine(seed, hashPredicates(query.predicates));
    hashCombine(seed, std::hash<std::optional<ShotID>>{}(query.likeShot));
    hashCombine(seed, std::hash<std::optional<ShotID>>{}(query.takesShot));
    // An absent order still mixes in a fixed value, so every query combines the same number of
    // parts. A new field in operator== may be added here, but a field compared there must never be
    // hashed more strictly.
    hashCombine(seed, query.order ? std::hash<std::string_view>{}(toText(*query.order)) : absentHash);
    return seed;
}
