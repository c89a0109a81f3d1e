/*
 * Tests rules from creation to removal against a real store: what they write on clips, what undo
 * and redo restore, and what a sweep counts as changed. Rules made through the commands can be
 * undone, while those written straight to the store have no effect on clips until applyRules runs.
 * The fixture supplies two clips without shots that differ in camera model, so a rule on one model
 * can be checked to leave the other alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/labels/rule_commands.h"
#include "core/labels/rules_sweep.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/rule_state.h"
#include "store/rules.h"
#include "store/studio_store.h"
#include "store/tags.h"
#include "store/usage.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

// The rule has a single condition, on the camera model. Id and position are left for the store or
// createRule to settle, so callers must use the returned rule when they need either.
Rule ruleOn(Rule::Action action, std::string value, const std::string& model) {
    Rule rule;
    rule.action = action;
    rule.value = std::move(value);
    rule.when = {FilterPredicate("model", model)};
    rule.createdAt = Date::now();
    return rule;
}

// Member order matters: studio and store refer into search, and the two clips are added through
// both while the fixture is being built. Moving the clips above them would use members before they
// exist.
struct RulesTest : ::testing::Test {
    testing::SearchStudio search;
    Studio& studio = search.studio;
    StudioStore& store = search.store;
    // Clips without shots: rules reach them through their clip facts.
    ClipID a7s = clipWith("a001.mov", "A7S");
    ClipID x100 = clipWith("b001.mov", "X100");

    // The new clip's id is taken from the end of the project's clip list, so this depends on the
    // clip just added being listed last.
    ClipID clipWith(const std::string& name, const std::string& model) {
        search.addClip(name, {}, model);
        return clipsIn(store, search.project).back().id;
    }
    ClipRuleState stateOf(ClipID clip) { return clipRuleStates(store, {clip}).at(0); }
    // Drains the queue first so that pending timings are counted. Rows come newest first and stop
    // at ten, so a test that records more would see only the latest.
    std::vector<std::optional<std::string>> details(std::string_view action) {
        search.service.queue.drain();
        std::vector<std::optional<std::string>> found;
        for (const RecentTiming& row : recentTimings(store, action, 10)) found.push_back(row.detail);
        return found;
    }
};

TEST_F(RulesTest, NewRulesGoAfterTheLastPosition) {
    const Rule first = createRule(studio, ruleOn(Rule::Action::tag, "a", "a7s"), false);
    EXPECT_EQ(first.position, 1);
    Rule moved = createRule(studio, ruleOn(Rule::Action::tag, "b", "a7s"), false);
    moved.position = 5;
    // With the positions at 1 and 5, the next rule must get 6. Counting the rules would give 3
    // instead.
    updateRule(store, moved);
    EXPECT_EQ(createRule(studio, ruleOn(Rule::Action::exclude, "", "a7s"), false).position, 6);
    EXPECT_EQ(details("create_rule"), (std::vector<std::optional<std::string>>{"exclude", "tag", "tag"}));
    // Without applying to existing clips nothing was written.
    EXPECT_TRUE(tags(store, a7s).empty());
    EXPECT_FALSE(stateOf(a7s).excluded);
}

TEST_F(RulesTest, UndoingARuleGivesValuesBackToTheRulesThatSetThem) {
    const Rule exclude = createRule(studio, ruleOn(Rule::Action::exclude, "", "a7s"), true);
    EXPECT_EQ(stateOf(a7s).excludeRule, exclude.id);
    createRule(studio, ruleOn(Rule::Action::exclude, "", "a7s"), true);
    createRule(studio, ruleOn(Rule::Action::prefer, "2", "a7s"), true);
    // The first undo takes back the prefer rule, the second the later exclude rule. The clip stays
    // excluded, but the credit returns to the first rule, which still matches.
    studio.undoManager.undo();
    studio.undoManager.undo();
    EXPECT_EQ(rules(studio).size(), 1u);
    EXPECT_EQ(stateOf(a7s).excludeRule, exclude.id);
    EXPECT_EQ(stateOf(a7s).weight, 0);

    removeRule(studio, exclude, false);
    for (ClipID clip : {a7s, x100}) EXPECT_FALSE(stateOf(clip).excluded);
}

TEST_F(RulesTest, AValueSetByTwoRulesOutlivesEitherOne) {
    const Rule first = createRule(studio, ruleOn(Rule::Action::exclude, "", "a7s"), true);
    const Rule second = createRule(studio, ruleOn(Rule::Action::exclude, "", "a7s"), true);
    EXPECT_EQ(stateOf(a7s).excludeRule, second.id);
    // Removing the newer rule hands the exclusion to the older one. Only when that goes too is the
    // clip included again.
    removeRule(studio, second, false);
    EXPECT_EQ(stateOf(a7s).excludeRule, first.id);
    removeRule(studio, first, false);
    EXPECT_FALSE(stateOf(a7s).excluded);
}

TEST_F(RulesTest, RemovingAnEarlierPreferRuleTakesItsShareOffTheWeight) {
    const Rule earlier = createRule(studio, ruleOn(Rule::Action::prefer, "2", "a7s"), true);
    const Rule later = createRule(studio, ruleOn(Rule::Action::prefer, "-0.5", "a7s"), true);
    // The stored weight is the sum 2 + -0.5 = 1.5, credited to the later rule.
    ASSERT_EQ(stateOf(a7s).weight, 1.5);
    ASSERT_EQ(stateOf(a7s).weightRule, later.id);

    removeRule(studio, earlier, false);
    // Taking out the earlier rule leaves -0.5. The credited rule does not change, so a removal
    // that looked only at weightRule would miss this share.
    EXPECT_EQ(stateOf(a7s).weight, -0.5);
    EXPECT_EQ(stateOf(a7s).weightRule, later.id);

    studio.undoManager.undo();
    EXPECT_EQ(stateOf(a7s).weight, 1.5);
    EXPECT_EQ(stateOf(a7s).weightRule, later.id);
    studio.undoManager.redo();
    EXPECT_EQ(stateOf(a7s).weight, -0.5);
}

TEST_F(RulesTest, CameraNamesAreCameraRulesOnOneModel) {
    setCameraName(studio, " X100 ", "A Cam");
    ASSERT_EQ(rules(studio).size(), 1u);
    // The model is trimmed and lower-cased before it becomes the condition, so " X100 " and "x100"
    // refer to the same rule.
    EXPECT_EQ(rules(studio)[0].when, std::vector{FilterPredicate("model", "x100")});
    EXPECT_EQ(stateOf(x100).camera, "A Cam");
    EXPECT_EQ(stateOf(a7s).camera, std::nullopt);

    Rule mixed = ruleOn(Rule::Action::camera, "B Cam", "a7s");
    // The second condition makes this more than a plain camera name. The rule still sets the
    // clip's camera, but cameraNames leaves it out.
    mixed.when.push_back(FilterPredicate("folder", "footage"));
    createRule(studio, mixed, true);
    EXPECT_EQ(stateOf(a7s).camera, "B Cam");
    EXPECT_EQ(cameraNames(studio), (std::vector<std::pair<std::string, std::string>>{{"x100", "A Cam"}}));

    setCameraName(studio, "x100", "C Cam");
    EXPECT_EQ(stateOf(x100).camera, "C Cam");
    // Passing nullopt removes the name, and with no other rule matching, the clip's camera is
    // cleared as well.
    setCameraName(studio, " X100 ", std::nullopt);
    EXPECT_EQ(cameraNames(studio), (std::vector<std::pair<std::string, std::string>>{}));
    EXPECT_EQ(stateOf(x100).camera, std::nullopt);
}

TEST_F(RulesTest, EditingARuleDropsItsTagsAndUndoBringsThemBack) {
    Rule rule = createRule(studio, ruleOn(Rule::Action::tag, "Interview", "a7s"), true);
    addTag(store, "mine", a7s, std::nullopt);
    Rule off = rule;
    off.enabled = false;
    // The last two arguments are to apply the change to existing clips and to keep the rule's
    // tags. Here the tags go, and only the one added by hand is left.
    setRule(studio, off, true, false);
    EXPECT_EQ(tags(store, a7s), std::vector<std::string>{"mine"});

    studio.undoManager.undo();
    // Undo restores the tag together with its rule id, not as a hand tag, so later edits of the
    // rule can still find it.
    EXPECT_EQ(clipTags(store, {a7s}), (std::vector<ClipTag>{{a7s, "interview", rule.id}, {a7s, "mine", std::nullopt}}));
    EXPECT_TRUE(tarnix::rule(store, rule.id)->enabled);

    // With keepTags the rule's tags stay as hand tags.
    setRule(studio, off, true, true);
    EXPECT_EQ(clipTags(store, {a7s}),
              (std::vector<ClipTag>{{a7s, "interview", std::nullopt}, {a7s, "mine", std::nullopt}}));
}

TEST_F(RulesTest, EditingOrRemovingAGoneRuleDoesNothing) {
    Rule gone = createRule(studio, ruleOn(Rule::Action::tag, "x", "a7s"), true);
    // Deleting through the store goes around the undo manager, so the studio commands meet a rule
    // that is no longer there.
    deleteRule(store, gone.id, false);
    const std::string before = studio.undoManager.undoActionName();
    setRule(studio, gone, true, false);
    removeRule(studio, gone, false);
    // The last undo step is still the earlier one. Both calls are timed all the same, with one row
    // apiece.
    EXPECT_EQ(studio.undoManager.undoActionName(), before);
    EXPECT_EQ(details("set_rule").size(), 1u);
    EXPECT_EQ(details("remove_rule").size(), 1u);
}

TEST_F(RulesTest, RemovingARuleAndUndoingIt) {
    const Rule tag = createRule(studio, ruleOn(Rule::Action::tag, "Keep", "a7s"), true);
    const Rule weight = createRule(studio, ruleOn(Rule::Action::prefer, "2", "x100"), true);
    removeRule(studio, tag, true);
    EXPECT_EQ(clipTags(store, {a7s}), (std::vector<ClipTag>{{a7s, "keep", std::nullopt}}));
    removeRule(studio, weight, false);
    EXPECT_EQ(stateOf(x100).weight, 0);

    studio.undoManager.undo();
    // The removed rule comes back under its old id and position, and its weight is credited to it
    // again.
    EXPECT_EQ(tarnix::rule(store, weight.id)->position, weight.position);
    EXPECT_EQ(stateOf(x100).weight, 2);
    EXPECT_EQ(stateOf(x100).weightRule, weight.id);
    studio.undoManager.undo();
    // The tag that became a hand tag stays one.
    EXPECT_EQ(clipTags(store, {a7s}), (std::vector<ClipTag>{{a7s, "keep", std::nullopt}}));
}

TEST_F(RulesTest, SweepsWriteOnlyWhatDiffersAndCountTheirOwnChanges) {
    addTag(store, "interview", a7s, std::nullopt);
    Rule tag = ruleOn(Rule::Action::tag, "Interview", "a7s");
    tag.position = 1;
    insertRule(store, tag, std::nullopt);
    insertRule(store, ruleOn(Rule::Action::prefer, "1", "a7s"), std::nullopt);
    insertRule(store, ruleOn(Rule::Action::label, "subject: dog", "x100"), std::nullopt);

    // The hand tag stays a hand tag and counts nothing.
    EXPECT_EQ(applyRules(studio, std::vector{a7s}, false), 1);
    EXPECT_EQ(clipTags(store, {a7s}), (std::vector<ClipTag>{{a7s, "interview", std::nullopt}}));
    EXPECT_EQ(applyRules(studio, std::vector{x100}, false), 1);
    // Both clips already hold what the rules give, so a sweep of the whole studio finds nothing to
    // write.
    EXPECT_EQ(applyRules(studio, std::nullopt, false), 0);
    EXPECT_EQ(details("apply_rules"), (std::vector<std::optional<std::string>>{"studio", "1 clips", "1 clips"}));
    EXPECT_EQ(ruleMatchCount(studio, ruleOn(Rule::Action::tag, "x", "a7s")), 1);

    // With no rule left every rule value goes; hand tags stay.
    for (Rule rule : rules(studio)) {
        rule.enabled = false;
        updateRule(store, rule);
    }
    addTag(store, "rule", x100, std::nullopt);
    // The two changes are the weight taken off one clip and the label taken off the other. The two
    // hand tags remain, including the one called "rule".
    EXPECT_EQ(applyRules(studio, std::nullopt, false), 2);
    EXPECT_EQ(clipTags(store, {a7s, x100}).size(), 2u);
}

TEST_F(RulesTest, ClipsWithShotsAndProjectTagsAreMatched) {
    search.addClip("c.mov", {testing::along(0), testing::along(1)}, "GH5");
    const ClipID shot = clipsIn(store, search.project).back().id;
    const ProjectID tagged = createProject(store, "Wedding", {"Wedding"}, false).id;
    const ClipID other =
        tarnix::addClip(store, tagged, "/footage/w.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    Rule wedding = ruleOn(Rule::Action::exclude, "", "");
    // Replaces the model condition from ruleOn with one on a tag. The clip itself has no tags, so
    // the match comes from the tag of its project.
    wedding.when = {FilterPredicate("tag", "wedding")};
    createRule(studio, wedding, true);
    createRule(studio, ruleOn(Rule::Action::tag, "Run and gun", "gh5"), true);
    EXPECT_EQ(tags(store, shot), std::vector<std::string>{"run and gun"});
    EXPECT_TRUE(stateOf(other).excluded);
    EXPECT_FALSE(stateOf(shot).excluded);
}

TEST_F(RulesTest, AStudioWithoutClipsSweepsNothing) {
    // The fixture's own studio already holds two clips, so a fresh one is needed here.
    testing::SearchStudio empty;
    const RuleSweep sweep = sweepRules(empty.studio, std::nullopt, true);
    EXPECT_EQ(sweep.changed, 0);
    EXPECT_TRUE(sweep.before.clips.empty());
}

} // namespace
} // namespace tarnix
