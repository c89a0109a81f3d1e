#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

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

    std::string column(const std::string& name, ClipID id) {
        return studio.text("SELECT " + name + " FROM clip WHERE id = ?", {id});
    }
};

TEST_F(RulesTest, PredicatesAreStoredAsCompactJsonWithSortedKeys) {
    const FilterPredicate camera("camera", FilterPredicate::Op::notEquals, {"A/1", "B \"cam\""});
    const Rule stored = studio.store->insertRule(newRule({camera, {"dur", FilterPredicate::Op::atLeast, {"10"}}}),
                                                 std::nullopt);
    EXPECT_EQ(studio.text("SELECT predicates FROM rule WHERE id = ?", {stored.id}),
              R"([{"attribute":"camera","op":"!","values":["A\/1","B \"cam\""]},)"
              R"({"attribute":"dur","op":">","values":["10"]}])");
    EXPECT_EQ(studio.store->rule(stored.id), stored);

    const Rule bare = studio.store->insertRule(newRule({}), std::nullopt);
    EXPECT_EQ(studio.text("SELECT predicates FROM rule WHERE id = ?", {bare.id}), "[]");
    EXPECT_TRUE(studio.store->rule(bare.id)->when.empty());
    EXPECT_FALSE(studio.store->rule(RuleID(99)));
}

TEST_F(RulesTest, UnreadableConditionsReadAsNone) {
    const std::vector<FilterPredicate> none;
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
    for (const Case& c : cases) EXPECT_EQ(StudioStore::decodePredicates(c.text), c.when) << c.text;

    studio.sql->run("INSERT INTO rule (predicates, action, value, created_at) VALUES ('oops', 'zap', 'v', 0)");
    const Rule good = studio.store->insertRule(newRule({FilterPredicate("tag", "x")}, Rule::Action::prefer, "2"),
                                               std::nullopt);
    const std::vector<Rule> rules = studio.store->rules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_TRUE(rules[0].when.empty());
    EXPECT_EQ(rules[0].action, Rule::Action::tag);
    EXPECT_EQ(rules[1], good);
}

TEST_F(RulesTest, RulesAreListedByPositionThenIdAndKeepTheirCreationTime) {
    const Rule late = studio.store->insertRule(newRule({}, Rule::Action::tag, "a", 2), std::nullopt);
    const Rule first = studio.store->insertRule(newRule({}, Rule::Action::tag, "b", 1), std::nullopt);
    const Rule tied = studio.store->insertRule(newRule({}, Rule::Action::tag, "c", 1), std::nullopt);
    std::vector<RuleID> order;
    for (const Rule& rule : studio.store->rules()) order.push_back(rule.id);
    EXPECT_EQ(order, (std::vector<RuleID>{first.id, tied.id, late.id}));

    Rule changed = late;
    changed.when = {FilterPredicate("camera", "A")};
    changed.action = Rule::Action::exclude;
    changed.value = "";
    changed.enabled = false;
    changed.position = 0;
    changed.createdAt = Date{5};
    studio.store->updateRule(changed);
    changed.createdAt = late.createdAt;
    EXPECT_EQ(studio.store->rule(late.id), changed);

    // Undo brings a deleted rule back under its id; an id in use is refused.
    studio.store->deleteRule(late.id, false);
    EXPECT_EQ(studio.store->insertRule(changed, late.id), changed);
    EXPECT_EQ(studio.store->rule(late.id), changed);
    EXPECT_THROW(studio.store->insertRule(changed, late.id), SQLiteError);
}

TEST_F(RulesTest, DeletingARuleKeepsWhatItSetOnClipsButNotItsLabels) {
    const ClipID second = studio.addClip(project, "/m/b.mov");
    for (bool keepTags : {true, false}) {
        const Rule rule = studio.store->insertRule(newRule({}, Rule::Action::camera, "A cam"), std::nullopt);
        studio.store->addTag("b-roll", clip, rule.id);
        studio.store->addClipLabel(clip, "subject", "dog", rule.id);
        studio.store->setCameraLabel("A cam", rule.id, clip);
        studio.store->setExcluded(true, rule.id, second);
        studio.store->setWeight(2, rule.id, second);

        studio.store->deleteRule(rule.id, keepTags);
        EXPECT_FALSE(studio.store->rule(rule.id));
        const std::vector<StudioStore::ClipTag> kept{{clip, "b-roll", std::nullopt}};
        EXPECT_EQ(studio.store->clipTags({clip}), keepTags ? kept : std::vector<StudioStore::ClipTag>{});
        EXPECT_TRUE(studio.store->clipLabels(clip).empty());
        const std::optional<Clip> named = studio.store->clip(clip);
        const std::optional<Clip> left = studio.store->clip(second);
        EXPECT_EQ(named->cameraLabel, "A cam");
        EXPECT_TRUE(left->excluded);
        EXPECT_EQ(left->weight, 2);
        EXPECT_EQ(column("camera_rule", clip) + column("exclude_rule", second) + column("weight_rule", second),
                  "nullnullnull");
        studio.store->removeTag("b-roll", clip);
    }
    studio.store->deleteRule(RuleID(404), true);
}

TEST_F(RulesTest, ClipSettersRecordTheRuleThatSetThem) {
    const ClipID second = studio.addClip(project, "/m/b.mov");
    const Rule rule = studio.store->insertRule(newRule({}, Rule::Action::camera, "B"), std::nullopt);
    const Rule idle = studio.store->insertRule(newRule({}), std::nullopt);

    studio.store->setCameraLabel("B", rule.id, clip);
    studio.store->setCameraLabel(std::nullopt, rule.id, second);
    studio.store->setExcluded(true, rule.id, second);
    studio.store->setWeight(-1.5, rule.id, clip);
    EXPECT_EQ(studio.store->cameraLabelsOfRule(rule.id),
              (std::unordered_map<ClipID, std::optional<std::string>>{{clip, "B"}, {second, std::nullopt}}));
    EXPECT_EQ(studio.store->clipsExcludedByRule(rule.id), (std::vector<ClipID>{second}));
    EXPECT_EQ(studio.store->weightsOfRule(rule.id), (std::unordered_map<ClipID, double>{{clip, -1.5}}));
    EXPECT_EQ(studio.store->clip(clip)->weight, -1.5);
    EXPECT_TRUE(studio.store->cameraLabelsOfRule(idle.id).empty());
    EXPECT_TRUE(studio.store->clipsExcludedByRule(idle.id).empty());
    EXPECT_TRUE(studio.store->weightsOfRule(idle.id).empty());

    // By hand: no rule is recorded.
    studio.store->setCameraLabel(std::nullopt, std::nullopt, clip);
    studio.store->setExcluded(false, std::nullopt, second);
    studio.store->setWeight(1, std::nullopt, clip);
    EXPECT_EQ(column("camera_label", clip) + column("camera_rule", clip), "nullnull");
    EXPECT_EQ(column("excluded", second) + column("exclude_rule", second), "0null");
    EXPECT_EQ(column("weight", clip) + column("weight_rule", clip), "1.0null");
    EXPECT_EQ(studio.store->cameraLabelsOfRule(rule.id).size(), 1u);
}

TEST_F(RulesTest, CameraModelCountsCoverEveryProjectAndSkipUnknownModels) {
    const ProjectID other = studio.addProject("Other");
    const std::vector<std::pair<ClipID, Value>> models{
        {clip, "FX3"}, {studio.addClip(other, "/m/b.mov"), "FX3"}, {studio.addClip(other, "/m/c.mov"), "A7"},
        {studio.addClip(other, "/m/d.mov"), ""}, {studio.addClip(other, "/m/e.mov"), nullptr}};
    for (const auto& [id, model] : models) studio.sql->run("UPDATE clip SET camera_model = ? WHERE id = ?", {model, id});
    EXPECT_EQ(studio.store->cameraModelCounts(),
              (std::vector<StudioStore::CameraModelCount>{{"FX3", 2}, {"A7", 1}}));
}

} // namespace
} // namespace tarnix
