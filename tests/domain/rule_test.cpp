/*
 * Checks when a labelling rule is complete enough to run and how its free-text value is read. A
 * rule joins conditions, an action and a value; the action decides whether the value is ignored,
 * taken as plain text, parsed as a number or split into a label type and its text. Values that
 * cannot be read give a neutral result, zero or nullopt, rather than an error. The last test
 * covers equality and hashing of rules and camera aliases.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "domain/labels/camera_alias.h"
#include "domain/labels/rule.h"

namespace tarnix {
namespace {

// Builds a rule with a single camera condition, or with none when the last argument is false, so a
// test can separate a missing condition from a bad value.
Rule ruleOf(Rule::Action action, std::string value, bool withCondition = true) {
    Rule rule;
    rule.id = RuleID(1);
    if (withCondition) rule.when = {FilterPredicate("camera", "A")};
    rule.action = action;
    rule.value = std::move(value);
    return rule;
}

TEST(Rule, Completeness) {
    struct Case {
        Rule::Action action;
        const char* value;
        bool withCondition;
        bool complete;
    };
    // Every action needs a condition, since a rule without one would apply to all footage. Exclude
    // needs no value, tag needs one that is not blank, and prefer needs a finite number other than
    // zero. Blanks around a number are dropped, Unicode ones included, but a leading line break is
    // not.
    const Case cases[] = {
        {Rule::Action::exclude, "", true, true},
        {Rule::Action::exclude, "", false, false},
        {Rule::Action::tag, "broll", false, false},
        {Rule::Action::tag, "broll", true, true},
        {Rule::Action::tag, " \t ", true, false},
        {Rule::Action::tag, "\xE3\x80\x80\xC2\xA0", true, false}, // ideographic and no-break blanks only
        {Rule::Action::camera, "B cam", true, true},
        {Rule::Action::prefer, " 1.5 ", true, true},
        {Rule::Action::prefer,
         "\xC2\xA0"
         "2\xE3\x80\x80",
         true, true},
        {Rule::Action::prefer, "-2", true, true},
        {Rule::Action::prefer, "0", true, false},
        {Rule::Action::prefer, "lots", true, false},
        {Rule::Action::prefer, "1.5x", true, false},
        {Rule::Action::prefer, "\n1", true, false},
        // A weight ranking cannot order by.
        {Rule::Action::prefer, "nan", true, false},
        {Rule::Action::prefer, "inf", true, false},
        {Rule::Action::label, "Setting: Beach, Sunset", true, true},
        {Rule::Action::label, "setting:", true, false},
        {Rule::Action::label, "sound: dog", true, false},
        {Rule::Action::label, "beach", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ruleOf(c.action, c.value, c.withCondition).isComplete(), c.complete)
            << toText(c.action) << " '" << c.value << "'";
}

TEST(Rule, Strength) {
    struct Case {
        const char* value;
        double strength;
    };
    // Unreadable text gives 0, which neither raises nor lowers a result. "1e400" is beyond the
    // range of a double and ends up as 0 too, instead of infinity.
    const Case cases[] = {{" 1.5 ", 1.5}, {"-2", -2}, {"lots", 0}, {"", 0}, {"1e400", 0}, {"2 ", 2}};
    for (const Case& c : cases) EXPECT_EQ(ruleOf(Rule::Action::prefer, c.value).strength(), c.strength) << c.value;
    // The strengths on offer must themselves pass the completeness check, or choosing one would
    // leave the rule unfinished.
    for (const auto& [value, name] : ruleStrengths)
        EXPECT_TRUE(ruleOf(Rule::Action::prefer, std::string(value)).isComplete()) << name;
}

TEST(Rule, LabelTarget) {
    using Target = std::optional<std::pair<std::string, std::string>>;
    struct Case {
        const char* value;
        Target target;
    };
    // Leading colons are skipped, then the next colon splits type from text, so "subject:a:b"
    // keeps "a:b". Both sides are lower-cased and commas dropped: "Beach, Sunset" becomes "beach
    // sunset". A value of nothing but commas and blanks leaves no text and gives no target, and
    // neither does an unknown type such as place.
    const Case cases[] = {
        {"Setting: Beach, Sunset", std::pair{"setting", "beach sunset"}},
        {"subject:a:b", std::pair{"subject", "a:b"}},
        {"::subject:x", std::pair{"subject", "x"}},
        {"setting:", std::nullopt},
        {"setting: , ", std::nullopt},
        {"place:beach", std::nullopt},
        {"setting beach", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ruleOf(Rule::Action::label, c.value).label(), c.target) << c.value;
}

TEST(Rule, ActionTable) {
    ASSERT_EQ(allRuleActions.size(), 5u);
    EXPECT_EQ(title(Rule::Action::exclude), "keep it out of results");
    EXPECT_EQ(title(Rule::Action::camera), "call the camera");
    for (Rule::Action action : allRuleActions) {
        EXPECT_EQ(ruleActionFromText(toText(action)), action);
        // An action added later has to fit these two lines or change them: exclude is the one
        // action without a value, and tag and camera are the ones that can be kept.
        EXPECT_EQ(needsValue(action), action != Rule::Action::exclude);
        EXPECT_EQ(keepable(action), action == Rule::Action::tag || action == Rule::Action::camera);
    }
    EXPECT_FALSE(ruleActionFromText("Tag"));
    EXPECT_EQ(ruleStrengths[1].second, "higher");
}

TEST(Rule, EqualityCoversEveryField) {
    const Rule base = ruleOf(Rule::Action::tag, "broll");
    Rule other = base;
    EXPECT_EQ(base, other);
    other.position = 3;
    EXPECT_NE(base, other);
    other = base;
    // A change deep inside a condition must show in the rule's equality, not just a change to its
    // own fields.
    other.when[0].values = {"B"};
    EXPECT_NE(base, other);
    other = base;
    other.createdAt = Date{1};
    EXPECT_NE(base, other);
    // The last copy differs in its creation time alone, so the set keeps two rules.
    std::unordered_set<Rule> rules{base, base, other};
    EXPECT_EQ(rules.size(), 2u);

    std::unordered_set<CameraAlias> aliases{{"ILCE-7SM3", "A"}, {"ILCE-7SM3", "A"}, {"ILCE-7SM3", "B"}};
    EXPECT_EQ(aliases.size(), 2u);
}

} // namespace
} // namespace tarnix
