/*
 * Feeds hand-built rules and clips to RuleEngine::evaluate and compares the Verdict it returns,
 * with no store or studio involved. The helpers turn a clip into one whole-clip subject and pass a
 * callback that rebuilds the subjects when the camera name changes. Camera rules are matched
 * first, against the stored name, and the other rules then see the resulting name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/labels/rule_engine.h"

namespace tarnix {
namespace {

// The id doubles as the position, so rules listed by rising id are also in rising position.
Rule makeRule(std::int64_t id, Rule::Action action, std::string value, std::vector<FilterPredicate> when) {
    Rule rule;
    rule.id = RuleID(id);
    rule.action = action;
    rule.value = std::move(value);
    rule.when = std::move(when);
    rule.position = id;
    return rule;
}

Clip cameraClip(std::optional<std::string> model, std::optional<std::string> name = std::nullopt) {
    Clip clip;
    clip.id = ClipID(7);
    clip.projectID = ProjectID(1);
    clip.path = "/footage/day1/a001.mov";
    clip.filename = "a001.mov";
    clip.duration = 12;
    clip.cameraModel = std::move(model);
    clip.cameraLabel = std::move(name);
    return clip;
}

std::vector<AttributeValues> subjectsOf(const Clip& clip) { return {ruleSubject(wholeClipEntry(clip, {}), {})}; }

// The callback gets the camera name the subjects should now carry, or nullopt for none. The
// optional counter records how often the engine asked for such a rebuild.
RuleEngine::Verdict verdictOf(const std::vector<Rule>& rules, const Clip& clip, int* relabels = nullptr) {
    const std::vector<AttributeValues> subjects = subjectsOf(clip);
    return RuleEngine::evaluate(rules, clip, subjects, [&](const std::optional<std::string>& camera) {
        if (relabels) ++*relabels;
        return subjectsWithCamera(camera, subjects, clip);
    });
}

TEST(RuleEngine, CameraRulesSeeTheStoredNameAndTheOthersSeeTheNewOne) {
    const std::vector<Rule> rules{
        makeRule(1, Rule::Action::camera, "A Cam", {{"model", "a7s"}}),
        makeRule(2, Rule::Action::tag, "main", {{"camera", "a cam"}}),
        makeRule(3, Rule::Action::camera, "B Cam", {{"camera", "a cam"}}),
    };
    // Nothing is stored yet, so rule 3 finds no "a cam" and rule 1 decides the name. The tag rule
    // runs on the rebuilt subjects and does see "A Cam", which gives "main".
    const RuleEngine::Verdict first = verdictOf(rules, cameraClip("a7s"));
    EXPECT_EQ(first.camera, "A Cam");
    EXPECT_EQ(first.cameraRule, RuleID(1));
    ASSERT_EQ(first.tags.size(), 1u);
    EXPECT_EQ(first.tags[0].tag, "main");

    // Once "A Cam" is stored, the later camera rule matches and wins.
    const RuleEngine::Verdict next = verdictOf(rules, cameraClip("a7s", "A Cam"));
    // Rules 1 and 3 both match now and the later one wins. The tag rule then sees "B Cam", so
    // "main" is gone.
    EXPECT_EQ(next.camera, "B Cam");
    EXPECT_EQ(next.cameraRule, RuleID(3));
    EXPECT_TRUE(next.tags.empty());
}

TEST(RuleEngine, TagsRepeatPerRuleAndWeightsAddUp) {
    const FilterPredicate onModel("model", "a7s");
    const std::vector<Rule> rules{
        makeRule(1, Rule::Action::tag, "Interview ", {onModel}),
        makeRule(2, Rule::Action::tag, "interview", {onModel}),
        makeRule(3, Rule::Action::prefer, "2", {onModel}),
        makeRule(4, Rule::Action::prefer, "-1", {onModel}),
        makeRule(5, Rule::Action::exclude, "", {onModel}),
        makeRule(6, Rule::Action::label, "Setting: Beach, Sunset", {onModel}),
    };
    const RuleEngine::Verdict verdict = verdictOf(rules, cameraClip("a7s"));
    // Both spellings become "interview", yet the verdict keeps one entry per rule, so a tag can
    // still be traced to either of them.
    ASSERT_EQ(verdict.tags.size(), 2u);
    EXPECT_EQ(verdict.tags[0].rule, RuleID(1));
    EXPECT_EQ(verdict.tags[0].tag, "interview");
    EXPECT_EQ(verdict.tags[1].rule, RuleID(2));
    EXPECT_EQ(verdict.tags[1].tag, "interview");
    // The weights are summed, 2 + -1 = 1, while weightRule names the last rule that contributed.
    EXPECT_EQ(verdict.weight, 1.0);
    EXPECT_EQ(verdict.weightRule, RuleID(4));
    EXPECT_TRUE(verdict.excluded);
    EXPECT_EQ(verdict.excludeRule, RuleID(5));
    ASSERT_EQ(verdict.labels.size(), 1u);
    // The text before the colon becomes the attribute and the rest the value, lower-cased and
    // without its comma.
    EXPECT_EQ(verdict.labels[0].attribute, "setting");
    EXPECT_EQ(verdict.labels[0].value, "beach sunset");
}

TEST(RuleEngine, RulesThatCannotApplyNeverCount) {
    const FilterPredicate onModel("model", "a7s");
    Rule disabled = makeRule(1, Rule::Action::tag, "off", {onModel});
    disabled.enabled = false;
    // One reason per rule: disabled, no conditions, blank tag, a weight that is not a number, a
    // weight of zero, an attribute that is not known, and a blank camera name. The clip does match
    // onModel, so the condition is not what stops them.
    const std::vector<Rule> rules{
        disabled,
        makeRule(2, Rule::Action::tag, "no conditions", {}),
        makeRule(3, Rule::Action::tag, "   ", {onModel}),
        makeRule(4, Rule::Action::prefer, "lots", {onModel}),
        makeRule(5, Rule::Action::prefer, "0", {onModel}),
        makeRule(6, Rule::Action::label, "nowhere: x", {onModel}),
        makeRule(7, Rule::Action::camera, " ", {onModel}),
    };
    EXPECT_EQ(verdictOf(rules, cameraClip("a7s")), RuleEngine::Verdict{});
}

TEST(RuleEngine, AStoredNameNoRuleGivesIsDroppedAndTheModelStandsIn) {
    int relabels = 0;
    const std::vector<Rule> rules{makeRule(1, Rule::Action::tag, "x", {{"camera", "x100"}})};
    // No camera rule matches, so "Old Name" is dropped and the subjects are rebuilt once. The
    // camera then reads as the model X100, which the tag rule matches regardless of case.
    const RuleEngine::Verdict verdict = verdictOf(rules, cameraClip("X100", "Old Name"), &relabels);
    EXPECT_EQ(relabels, 1);
    EXPECT_EQ(verdict.camera, std::nullopt);
    ASSERT_EQ(verdict.tags.size(), 1u);

    const Clip clip = cameraClip("x100");
    EXPECT_EQ(RuleEngine::evaluate(rules, clip, {},
                                   [](const auto&) -> std::vector<AttributeValues> {
                                       ADD_FAILURE() << "a clip without subjects is not renamed";
                                       return {};
                                   }),
              RuleEngine::Verdict{});
}

TEST(RuleEngine, VerdictsCompareByWhatTheyWrite) {
    RuleEngine::Verdict a;
    a.tags = {{RuleID(1), "b"}, {RuleID(2), "a"}};
    a.labels = {{RuleID(3), "subject", "dog"}, {RuleID(4), "setting", "beach"}};
    a.camera = "A";
    a.cameraRule = RuleID(5);
    RuleEngine::Verdict b = a;
    // Swapped entries and other rule ids still compare equal, since the tags, labels and camera
    // name are the same. A different weight is a different result.
    std::swap(b.tags[0], b.tags[1]);
    std::swap(b.labels[0], b.labels[1]);
    b.tags[0].rule = RuleID(9);
    b.cameraRule = RuleID(8);
    EXPECT_EQ(a, b);
    b.weight = 1;
    EXPECT_NE(a, b);
}

} // namespace
} // namespace tarnix
