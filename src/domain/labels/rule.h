#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/search/filter_predicate.h"

namespace tarnix {

// A standing instruction of the user: every clip whose shots meet the
// conditions is tagged, renamed, left out, weighted or labelled.
struct Rule {
    // In the order of the rule editor's action menu.
    enum class Action { tag, camera, exclude, prefer, label };

    RuleID id;
    std::vector<FilterPredicate> when;
    Action action = Action::tag;
    std::string value; // the action's argument as typed: a tag, a camera name, a weight, a label
    bool enabled = true;
    std::int64_t position = 0;
    Date createdAt;

    // Whether the rule can be saved and applied.
    bool isComplete() const;
    // The (category attribute, value) a label rule writes, from a value such
    // as "Setting: Beach, Sunset"; only the first colon splits.
    std::optional<std::pair<std::string, std::string>> label() const;
    // The weight of a prefer rule; 0 when the value is no finite number.
    double strength() const;

    bool operator==(const Rule& other) const;
};

inline constexpr std::array<Rule::Action, 5> allRuleActions{
    Rule::Action::tag, Rule::Action::camera, Rule::Action::exclude, Rule::Action::prefer, Rule::Action::label};

std::string_view toText(Rule::Action action);
std::optional<Rule::Action> ruleActionFromText(std::string_view text);
// The editor's wording: "tag it", "keep it out of results"...
std::string_view title(Rule::Action action);
bool needsValue(Rule::Action action);
// Whether what the action did stays on the clips when its rule is deleted or
// switched off.
bool keepable(Rule::Action action);

// The weights the editor offers for a prefer rule: (value text, name).
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> ruleStrengths{
    {{"2", "first"}, {"1", "higher"}, {"-1", "lower"}, {"-2", "last"}}};

} // namespace tarnix

template <>
struct std::hash<tarnix::Rule> {
    std::size_t operator()(const tarnix::Rule& rule) const noexcept;
};
