/*
 * Decides whether a rule is ready to use, reads its typed value as a weight or a label, and
 * translates actions to and from text. The value stays raw text in the rule and is parsed anew on
 * each call: strength() and isComplete() go through weightOf, and label() does its own splitting.
 * isComplete() accepts a label rule exactly when label() yields a result, so the two cannot
 * disagree.
 */
#include "domain/labels/rule.h"
#include "domain/base/closed_set.h"

#include <cmath>

#include "domain/base/hashing.h"
#include "domain/base/text.h"
#include "domain/labels/label_category.h"
#include "domain/labels/label_definition.h"

namespace tarnix {

namespace {

// A weight that ranking can use: a number, finite and not zero.
std::optional<double> weightOf(std::string_view value) {
    const auto number = numberFromText(trimmedSpacesAndTabs(value));
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

} // namespace

bool Rule::isComplete() const {
    // A rule without conditions is never complete, whatever its action.
    if (when.empty()) return false;
    // Must come before the test for a blank value, since excluding needs none.
    if (action == Action::exclude) return true;
    if (trimmedSpacesAndTabs(value).empty()) return false;
    switch (action) {
    case Action::prefer: {
        const auto weight = weightOf(value);
        // weightOf lets zero through, so it is refused here; a weight of 0 would be the same as
        // what strength() gives for an unreadable value.
        return weight && *weight != 0;
    }
    case Action::label:
        return label().has_value();
    case Action::tag:
    case Action::camera:
    case Action::exclude:
        return true;
    }
    return true;
}

std::optional<std::pair<std::string, std::string>> Rule::label() const {
    // Split once, at the first colon that ends a piece: empty pieces neither
    // count nor split, so "subject:a:b" keeps "a:b" and "::subject:x" reads as
    // "subject" and "x".
    std::vector<std::string_view> pieces;
    const std::string_view text = value;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size() && pieces.empty(); ++i) {
        if (text[i] != ':') continue;
        if (i > begin) pieces.push_back(text.substr(begin, i - begin));
        begin = i + 1;
    }
    // With "subject:" nothing is left after the colon, and with "subject" there was no colon; both
    // end with one piece and give no label.
    if (begin < text.size()) pieces.push_back(text.substr(begin));
    if (pieces.size() != 2) return std::nullopt;

    std::string attribute = lowercased(trimmedSpacesAndTabs(pieces[0]));
    // The attribute must name a known category, after trimming and lowercasing, so " Setting" is
    // looked up as "setting".
    if (!LabelCategory::named(attribute)) return std::nullopt;
    std::string normal = LabelDefinition::clean(trimmedSpacesAndTabs(pieces[1]));
    if (normal.empty()) return std::nullopt;
    return std::pair{std::move(attribute), std::move(normal)};
}

// The action is not consulted, so the result means something only for a prefer rule.
double Rule::strength() const { return weightOf(value).value_or(0); }

bool Rule::operator==(const Rule& other) const {
    return id == other.id && when == other.when && action == other.action && canonicallyEqual(value, other.value) &&
           enabled == other.enabled && position == other.position && createdAt == other.createdAt;
}

std::string_view toText(Rule::Action action) {
    switch (action) {
    case Rule::Action::tag:
        return "tag";
    case Rule::Action::camera:
        return "camera";
    case Rule::Action::exclude:
        return "exclude";
    case Rule::Action::prefer:
        return "prefer";
    case Rule::Action::label:
        return "label";
    }
    // Reached only by a value outside the enumeration, which then reads as a tag.
    return "tag";
}

std::optional<Rule::Action> ruleActionFromText(std::string_view text) { return caseFromText(allRuleActions, text); }

std::string_view title(Rule::Action action) {
    switch (action) {
    case Rule::Action::tag:
        return "tag it";
    case Rule::Action::camera:
        return "call the camera";
    case Rule::Action::exclude:
        return "keep it out of results";
    case Rule::Action::prefer:
        return "rank it";
    case Rule::Action::label:
        return "call it";
    }
    return "tag it";
}

bool needsValue(Rule::Action action) { return action != Rule::Action::exclude; }

bool keepable(Rule::Action action) { return action == Rule::Action::tag || action == Rule::Action::camera; }

} // namespace tarnix

// Covers the same fields as operator==, and takes the value through canonicalHash because equality
// compares it canonically. The action is hashed by its text, so reordering the enumerators does
// not alter the hash.
std::size_t std::hash<tarnix::Rule>::operator()(const tarnix::Rule& rule) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<RuleID>{}(rule.id);
    hashCombine(seed, hashPredicates(rule.when));
    hashCombine(seed, std::hash<std::string_view>{}(toText(rule.action)));
    hashCombine(seed, canonicalHash(rule.value));
    hashCombine(seed, std::hash<bool>{}(rule.enabled));
    hashCombine(seed, std::hash<std::int64_t>{}(rule.position));
    hashCombine(seed, std::hash<Date>{}(rule.createdAt));
    return seed;
}
