/*
 * Builds, compares and hashes the conditions a search filters by. Equality and hashing both go
 * through the canonical text helpers, so the two have to change together. Whole lists are hashed
 * by hashPredicates, which SearchFilters and ParsedQuery share.
 */
#include "domain/search/filter_predicate.h"
#include "domain/base/closed_set.h"

#include <utility>

#include "domain/base/hashing.h"
#include "domain/base/text.h"
#include "domain/search/attribute.h"

namespace tarnix {

FilterPredicate::FilterPredicate(std::string attribute, Op op, std::vector<std::string> values)
    : attribute(std::move(attribute)), op(op), values(std::move(values)) {}

FilterPredicate::FilterPredicate(std::string attribute, std::string value)
    : attribute(std::move(attribute)), op(Op::equals), values{std::move(value)} {}

bool FilterPredicate::operator==(const FilterPredicate& other) const {
    return canonicallyEqual(attribute, other.attribute) && op == other.op && canonicallyEqualAll(values, other.values);
}

std::string_view toText(FilterPredicate::Op op) {
    switch (op) {
    // These marks also feed the hash below, so each operator needs its own.
    case FilterPredicate::Op::equals:
        return "";
    case FilterPredicate::Op::notEquals:
        return "!";
    case FilterPredicate::Op::atLeast:
        return ">";
    case FilterPredicate::Op::atMost:
        return "<";
    }
    return "";
}

std::optional<FilterPredicate::Op> filterOpFromText(std::string_view text) { return caseFromText(allFilterOps, text); }

SearchFilters SearchFilters::forCamera(const std::optional<std::string>& label) {
    // Only an absent label gives no condition; a present but empty one still filters by camera.
    if (!label) return {};
    return {{FilterPredicate(std::string(Attribute::camera), *label)}};
}

std::size_t hashPredicates(const std::vector<FilterPredicate>& predicates) {
    // Starting from the size lets the length count as well as the elements.
    std::size_t seed = predicates.size();
    for (const auto& predicate : predicates) hashCombine(seed, std::hash<FilterPredicate>{}(predicate));
    return seed;
}

} // namespace tarnix

std::size_t std::hash<tarnix::FilterPredicate>::operator()(const tarnix::FilterPredicate& predicate) const noexcept {
    using namespace tarnix;
    // Covers the same three fields as operator==, since predicates that compare equal must hash
    // equal.
    std::size_t seed = canonicalHash(predicate.attribute);
    hashCombine(seed, std::hash<std::string_view>{}(toText(predicate.op)));
    hashCombine(seed, canonicalHashAll(predicate.values));
    return seed;
}
