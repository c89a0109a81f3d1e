#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

// One condition of a query or a rule: an attribute word, an operator and the
// values it is tested against.
struct FilterPredicate {
    // The text form is the mark between the colon and the value in query
    // text ("dur:>10") and the "op" of stored JSON.
    enum class Op {
        equals, // "": one of the values matches
        notEquals, // "!": none of the values matches
        atLeast, // ">": the shot's number is at least the first value
        atMost, // "<": the shot's number is at most the first value
    };

    std::string attribute; // a word of Attribute, lower case
    Op op = Op::equals;
    std::vector<std::string> values;

    FilterPredicate() = default;
    FilterPredicate(std::string attribute, Op op, std::vector<std::string> values);
    // The one-value equals condition that application, coverage and rule code build.
    FilterPredicate(std::string attribute, std::string value);

    bool operator==(const FilterPredicate& other) const;
};

inline constexpr std::array<FilterPredicate::Op, 4> allFilterOps{
    FilterPredicate::Op::equals, FilterPredicate::Op::notEquals, FilterPredicate::Op::atLeast,
    FilterPredicate::Op::atMost};

std::string_view toText(FilterPredicate::Op op);
std::optional<FilterPredicate::Op> filterOpFromText(std::string_view text);

// Conditions that must all hold.
struct SearchFilters {
    std::vector<FilterPredicate> predicates;

    // No condition without a label; else the one condition camera equals label.
    static SearchFilters forCamera(const std::optional<std::string>& label);

    bool operator==(const SearchFilters&) const = default;
};

std::size_t hashPredicates(const std::vector<FilterPredicate>& predicates);

} // namespace tarnix

template <>
struct std::hash<tarnix::FilterPredicate> {
    std::size_t operator()(const tarnix::FilterPredicate& predicate) const noexcept;
};

template <>
struct std::hash<tarnix::SearchFilters> {
    std::size_t operator()(const tarnix::SearchFilters& filters) const noexcept {
        return tarnix::hashPredicates(filters.predicates);
    }
};
