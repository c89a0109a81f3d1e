/*
 * Covers stored rules: their conditions as JSON text, their order, and the traces they leave on
 * clips. A rule is inserted, then clip setters are called with its id, which records the rule next
 * to the camera label, exclusion or weight it set. Queries by rule read those records back, and
 * deleting the rule clears them. Tests look at raw columns where the exact stored text or a null
 * matters. Camera model counts are checked at the end.
 */
#include <gtest/gtest.h>

#include "store/clips.h"
#include "store/labels.h"
#include "store/rules.h"
#include "store/tags.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// The id is left unset, because insertRule assigns one and returns the stored rule. The half
// second in the creation time would reveal any rounding on the way through the database.
Rule newRule(std::vector<FilterPredicate> when, Rule::Action action = Rule::Action::tag, std::string value = "b-roll",
             std::int64_t position = 0) {
    Rule rule;
    rule.when = std::move(when);
    rule.action = action;
    rule.value = std::move(value);
    rule.position = position;
    rule.createdAt = Date{1000.5};
    return rule;
}

struct RulesTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID clip = studio.addClip(project, "/m/a.mov");

    // A column name cannot be bound as an SQL parameter, so it is pasted into the query; the id is
    // bound. A null comes back as the text "null", which the joined comparisons below rely on.
    std::string column(const std::string& name, ClipID id) {
        return studio.text("SELECT " + name + " FROM clip WHERE id = ?", {id});
    }
};

TEST_F(RulesTest, PredicatesAreStoredAsCompactJsonWithSortedKeys) {
    // The values contain a slash and quotes, the characters whose escaping is tested.
    const FilterPredicate camera("camera", FilterPredicate::Op::notEquals, {"A/1", "B \"cam\""});
    const Rule stored =
        insertRule(*studio.store, newRule({camera, {"dur", FilterPredicate::Op::atLeast, {"10"}}}), std::nullopt);
    // The comparison is exact text: keys in alphabetical order, no spaces, the slash written as
    // \/, and the operators as "!" and ">". Any change in the writer's format fails here even if
    // the JSON still means the same.
    EXPECT_EQ(studio.text("SELECT predicates FROM rule WHERE id = ?", {stored.id}),
              R"([{"attribute":"camera","op":"!","values":["A\/1","B \"cam\""]},)"
              R"({"attribute":"dur","op":">","values":["10"]}])");
    EXPECT_EQ(rule(*studio.store, stored.id), stored);

    // No conditions are stored as an empty array, not as null or empty text.
    const Rule bare = insertRule(*studio.store, newRule({}), std::nullopt);
    EXPECT_EQ(studio.text("SELECT predicates FROM rule WHERE id = ?", {bare.id}), "[]");
    EXPECT_TRUE(rule(*studio.store, bare.id)->when.empty());
    EXPECT_FALSE(rule(*studio.store, RuleID(99)));
}

TEST_F(RulesTest, UnreadableConditionsReadAsNone) {
    const std::vector<FilterPredicate> none;
    // One malformed part empties the whole list: the object in place of an array, the missing
    // values, the number among the values and the stray 7 after a good entry all read as none. An
    // unknown operator or extra key is tolerated, so "=~" gives the same condition as one built
    // without an operator.
    struct Case {
        std::string text;
        std::vector<FilterPredicate> when;
    } cases[] = {
        {"not json", none},
        {"", none},
        {R"({"attribute":"a","op":"","values":["x"]})", none},
        {R"([{"attribute":"a","op":""}])", none},
        {R"([{"attribute":"a","op":"","values":[1]}])", none},
        {R"([{"attribute":"a","op":"","values":["x"]},7])", none},
        {R"([{"attribute":"a","op":"=~","values":["x"],"extra":true}])", {FilterPredicate("a", "x")}},
        // The form the migration from camera aliases writes.
        {R"([{"attribute": "model", "op": "", "values": ["fx3"]}])", {FilterPredicate("model", "fx3")}},
    };
    for (const Case& c : cases) EXPECT_EQ(decodePredicates(c.text), c.when) << c.text;

    // Both the conditions and the action of this row are unreadable. It must still be listed, as a
    // tag rule without conditions, and must not keep the good rule after it from loading.
    studio.sql->run("INSERT INTO rule (predicates, action, value, created_at) VALUES ('oops', 'zap', 'v', 0)");
    const Rule good =
        insertRule(*studio.store, newRule({FilterPredicate("tag", "x")}, Rule::Action::prefer, "2"), std::nullopt);
    const std::vector<Rule> rules = tarnix::rules(*studio.store);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_TRUE(rules[0].when.empty());
    EXPECT_EQ(rules[0].action, Rule::Action::tag);
    EXPECT_EQ(rules[1], good);
}

TEST_F(RulesTest, RulesAreListedByPositionThenIdAndKeepTheirCreationTime) {
    // Positions 2, 1 and 1: the two that tie come first, in order of id, and the rule inserted
    // first ends up last.
    const Rule late = insertRule(*studio.store, newRule({}, Rule::Action::tag, "a", 2), std::nullopt);
    const Rule first = insertRule(*studio.store, newRule({}, Rule::Action::tag, "b", 1), std::nullopt);
    const Rule tied = insertRule(*studio.store, newRule({}, Rule::Action::tag, "c", 1), std::nullopt);
    std::vector<RuleID> order;
    for (const Rule& rule : rules(*studio.store)) order.push_back(rule.id);
    EXPECT_EQ(order, (std::vector<RuleID>{first.id, tied.id, late.id}));

    Rule changed = late;
    changed.when = {FilterPredicate("camera", "A")};
    changed.action = Rule::Action::exclude;
    changed.value = "";
    changed.enabled = false;
    changed.position = 0;
    // Tries to change the creation time too, which the update must ignore; the expected value is
    // set back to the original date before comparing.
    changed.createdAt = Date{5};
    updateRule(*studio.store, changed);
    changed.createdAt = late.createdAt;
    EXPECT_EQ(rule(*studio.store, late.id), changed);

    // Undo brings a deleted rule back under its id; an id in use is refused.
    deleteRule(*studio.store, late.id, false);
    // Passing an id asks for that exact id, so the restored rule is equal to the deleted one.
    EXPECT_EQ(insertRule(*studio.store, changed, late.id), changed);
    EXPECT_EQ(rule(*studio.store, late.id), changed);
    EXPECT_THROW(insertRule(*studio.store, changed, late.id), SQLiteError);
}

TEST_F(RulesTest, DeletingARuleKeepsWhatItSetOnClipsButNotItsLabels) {
    const ClipID second = studio.addClip(project, "/m/b.mov");
    // Both passes use the same two clips, so the second one starts from whatever the first left
    // behind.
    for (bool keepTags : {true, false}) {
        const Rule rule = insertRule(*studio.store, newRule({}, Rule::Action::camera, "A cam"), std::nullopt);
        addTag(*studio.store, "b-roll", clip, rule.id);
        addClipLabel(*studio.store, clip, "subject", "dog", rule.id);
        setCameraLabel(*studio.store, "A cam", rule.id, clip);
        setExcluded(*studio.store, true, rule.id, second);
        setWeight(*studio.store, 2, rule.id, second);

        deleteRule(*studio.store, rule.id, keepTags);
        EXPECT_FALSE(tarnix::rule(*studio.store, rule.id));
        // A kept tag loses its link to the rule and then looks like one added by hand.
        const std::vector<ClipTag> kept{{clip, "b-roll", std::nullopt}};
        EXPECT_EQ(clipTags(*studio.store, {clip}), keepTags ? kept : std::vector<ClipTag>{});
        // Labels set by the rule go in both passes; the flag decides about tags alone.
        EXPECT_TRUE(clipLabels(*studio.store, clip).empty());
        const std::optional<Clip> named = tarnix::clip(*studio.store, clip);
        const std::optional<Clip> left = tarnix::clip(*studio.store, second);
        // Camera label, exclusion and weight also stay in both passes, even when tags are dropped.
        EXPECT_EQ(named->cameraLabel, "A cam");
        EXPECT_TRUE(left->excluded);
        EXPECT_EQ(left->weight, 2);
        // The values stay but none may still point at the deleted rule, so all three rule columns
        // must be null.
        EXPECT_EQ(column("camera_rule", clip) + column("exclude_rule", second) + column("weight_rule", second),
                  "nullnullnull");
        // Removes the tag kept in the first pass; otherwise the second pass would begin with a tag
        // not owned by its rule and could not expect an empty list.
        removeTag(*studio.store, "b-roll", clip);
    }
    // Deleting an unknown rule is a no-op and does not throw.
    deleteRule(*studio.store, RuleID(404), true);
}

TEST_F(RulesTest, ClipSettersRecordTheRuleThatSetThem) {
    const ClipID second = studio.addClip(project, "/m/b.mov");
    const Rule rule = insertRule(*studio.store, newRule({}, Rule::Action::camera, "B"), std::nullopt);
    const Rule idle = insertRule(*studio.store, newRule({}), std::nullopt);

    setCameraLabel(*studio.store, "B", rule.id, clip);
    // A rule can also set the label to none. The clip is then still recorded as touched by that
    // rule.
    setCameraLabel(*studio.store, std::nullopt, rule.id, second);
    setExcluded(*studio.store, true, rule.id, second);
    setWeight(*studio.store, -1.5, rule.id, clip);
    // The second clip appears with an empty value, which differs from a clip the rule never set,
    // since that one would be absent.
    EXPECT_EQ(cameraLabelsOfRule(*studio.store, rule.id),
              (std::unordered_map<ClipID, std::optional<std::string>>{{clip, "B"}, {second, std::nullopt}}));
    EXPECT_EQ(clipsExcludedByRule(*studio.store, rule.id), (std::vector<ClipID>{second}));
    EXPECT_EQ(weightsOfRule(*studio.store, rule.id), (std::unordered_map<ClipID, double>{{clip, -1.5}}));
    EXPECT_EQ(tarnix::clip(*studio.store, clip)->weight, -1.5);
    // A rule that set nothing gives empty results rather than an error.
    EXPECT_TRUE(cameraLabelsOfRule(*studio.store, idle.id).empty());
    EXPECT_TRUE(clipsExcludedByRule(*studio.store, idle.id).empty());
    EXPECT_TRUE(weightsOfRule(*studio.store, idle.id).empty());

    // By hand: no rule is recorded.
    setCameraLabel(*studio.store, std::nullopt, std::nullopt, clip);
    setExcluded(*studio.store, false, std::nullopt, second);
    setWeight(*studio.store, 1, std::nullopt, clip);
    EXPECT_EQ(column("camera_label", clip) + column("camera_rule", clip), "nullnull");
    EXPECT_EQ(column("excluded", second) + column("exclude_rule", second), "0null");
    // The weight is stored as a real number, so 1 reads back as "1.0".
    EXPECT_EQ(column("weight", clip) + column("weight_rule", clip), "1.0null");
    // The first clip was reset by hand, but the second still carries the empty label from the
    // rule, so one entry is left.
    EXPECT_EQ(cameraLabelsOfRule(*studio.store, rule.id).size(), 1u);
}

TEST_F(RulesTest, CameraModelCountsCoverEveryProjectAndSkipUnknownModels) {
    const ProjectID other = studio.addProject("Other");
    // "FX3" occurs once in each project and must add up to 2. The empty text and the null both
    // stand for an unknown model and are not counted.
    const std::vector<std::pair<ClipID, Value>> models{{clip, "FX3"},
                                                       {studio.addClip(other, "/m/b.mov"), "FX3"},
                                                       {studio.addClip(other, "/m/c.mov"), "A7"},
                                                       {studio.addClip(other, "/m/d.mov"), ""},
                                                       {studio.addClip(other, "/m/e.mov"), nullptr}};
    for (const auto& [id, model] : models)
        studio.sql->run("UPDATE clip SET camera_model = ? WHERE id = ?", {model, id});
    // The expected order is not alphabetical: "FX3" with 2 clips comes before "A7" with 1.
    EXPECT_EQ(cameraModelCounts(*studio.store), (std::vector<CameraModelCount>{{"FX3", 2}, {"A7", 1}}));
}

} // namespace
} // namespace tarnix
