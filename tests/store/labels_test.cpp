#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

LabelDefinition label(const std::string& value, const std::string& prompt = "a photo") {
    LabelDefinition definition;
    definition.attribute = "subject";
    definition.value = value;
    definition.prompt = prompt;
    return definition;
}

struct LabelsTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ProjectID other = studio.addProject("Other");

    std::vector<std::string> values(const std::vector<LabelDefinition>& labels) {
        std::vector<std::string> out;
        for (const LabelDefinition& definition : labels) out.push_back(definition.value);
        return out;
    }
    std::string labelRows() {
        return studio.text("SELECT group_concat(IFNULL(project_id, 'studio') || ':' || value || ':' || prompt || ':' || "
                           "IFNULL(threshold, '-') || ':' || enabled, ' ') FROM label");
    }
};

TEST_F(LabelsTest, EachScopeReadsOnlyItsOwnLabelsAndPacks) {
    studio.store->insertLabel(label("beach"), std::nullopt, std::nullopt);
    studio.store->insertLabel(label("pier"), std::nullopt, project);
    studio.store->insertLabel(label("dune"), std::nullopt, other);
    studio.store->insertLabel(label("cliff"), std::nullopt, project);
    studio.store->setLabelPacks({"wedding", "sports"}, std::nullopt);
    studio.store->setLabelPacks({"wedding", "travel"}, project);

    EXPECT_EQ(values(studio.store->labels(std::nullopt)), (std::vector<std::string>{"beach"}));
    EXPECT_EQ(values(studio.store->labels(project)), (std::vector<std::string>{"pier", "cliff"}));
    EXPECT_EQ(studio.store->labelPacks(project), (std::set<std::string>{"travel", "wedding"}));

    const StudioStore::ActiveLabels studioWide = studio.store->activeLabels(std::nullopt);
    EXPECT_EQ(studioWide.packs, (std::set<std::string>{"sports", "wedding"}));
    EXPECT_EQ(values(studioWide.labels), (std::vector<std::string>{"beach"}));
    const StudioStore::ActiveLabels inProject = studio.store->activeLabels(project);
    EXPECT_EQ(inProject.packs, (std::set<std::string>{"sports", "travel", "wedding"}));
    EXPECT_EQ(values(inProject.labels), (std::vector<std::string>{"beach", "pier", "cliff"}));

    studio.store->setLabelPacks({}, project);
    EXPECT_TRUE(studio.store->labelPacks(project).empty());
    EXPECT_EQ(studio.store->labelPacks(std::nullopt), (std::set<std::string>{"sports", "wedding"}));
    studio.store->setLabelPacks({"travel"}, std::nullopt);
    studio.store->setLabelPacks({"sports"}, project);
    EXPECT_EQ(studio.store->labelPacks(project), (std::set<std::string>{"sports"}));
    EXPECT_EQ(studio.store->labelPacks(std::nullopt), (std::set<std::string>{"travel"}));
}

TEST_F(LabelsTest, InsertingStoresTheNormalValueOncePerScope) {
    LabelDefinition given = label("Red,  Car");
    given.threshold = 0.25f;
    given.enabled = false;
    given.createdAt = Date{5};
    const LabelDefinition stored = studio.store->insertLabel(given, std::nullopt, project);
    ASSERT_TRUE(stored.id);
    EXPECT_EQ(stored.value, "red car");
    EXPECT_EQ(stored.createdAt, Date{5});  // as given; the row has the time of the insert
    const std::vector<LabelDefinition> read = studio.store->labels(project);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], stored);
    EXPECT_EQ(read[0].threshold, 0.25f);
    EXPECT_GT(read[0].createdAt->secondsSince1970, 5);

    EXPECT_THROW(studio.store->insertLabel(label("red car"), std::nullopt, project), SQLiteError);
    EXPECT_NO_THROW(studio.store->insertLabel(label("red car"), std::nullopt, other));
    EXPECT_NO_THROW(studio.store->insertLabel(label("RED CAR"), std::nullopt, std::nullopt));
    EXPECT_THROW(studio.store->insertLabel(label("red  car"), std::nullopt, std::nullopt), SQLiteError);

    const LabelDefinition back = studio.store->insertLabel(label("boat"), LabelID(40), project);
    EXPECT_EQ(back.id, LabelID(40));
    EXPECT_EQ(studio.store->labels(project).back().id, LabelID(40));
}

TEST_F(LabelsTest, UpdatingAndDeletingALabel) {
    const ClipID clip = studio.addClip(project, "/m/a.mov");
    LabelDefinition stored = studio.store->insertLabel(label("boat"), std::nullopt, project);
    studio.sql->run("UPDATE label SET created_at = 7");
    stored.value = "Sail, Boat";
    stored.threshold = 0.5f;
    studio.store->updateLabel(stored);
    EXPECT_EQ(labelRows(), "1:sail boat:a photo:0.5:1");
    EXPECT_EQ(studio.text("SELECT created_at FROM label"), "7.0");

    LabelDefinition withoutID = label("ghost");
    studio.store->updateLabel(withoutID);
    studio.store->addClipLabel(clip, "subject", "sail boat", std::nullopt);
    studio.store->deleteLabel(*stored.id);
    studio.store->deleteLabel(LabelID(999));
    EXPECT_TRUE(studio.store->labels(project).empty());
    EXPECT_EQ(studio.store->clipLabels(clip).size(), 1u);
}

TEST_F(LabelsTest, PackLabelTuningWritesOnlyWhatDiffersFromThePack) {
    // Off, then on again: no row is left behind.
    studio.store->setPackLabelTuning("subject", "Dog", std::nullopt, false, project);
    EXPECT_EQ(labelRows(), "1:dog::-:0");
    studio.store->setPackLabelTuning("subject", "dog", 0.25f, false, project);
    EXPECT_EQ(labelRows(), "1:dog::0.25:0");
    studio.store->setPackLabelTuning("subject", "dog", 0.5f, true, project);
    EXPECT_EQ(labelRows(), "1:dog::0.5:1");
    studio.store->setPackLabelTuning("subject", "DOG", std::nullopt, true, project);
    EXPECT_EQ(labelRows(), "null");

    studio.store->setPackLabelTuning("subject", "dog", 0.5f, true, std::nullopt);
    EXPECT_EQ(labelRows(), "studio:dog::0.5:1");
    studio.store->setPackLabelTuning("subject", "dog", std::nullopt, true, project);  // another scope
    EXPECT_EQ(labelRows(), "studio:dog::0.5:1");
    studio.store->setPackLabelTuning("subject", "dog", std::nullopt, true, std::nullopt);
    EXPECT_EQ(labelRows(), "null");

    // A label the user wrote is retuned in place and kept by the default.
    studio.store->insertLabel(label("cat", "a cat"), std::nullopt, project);
    studio.store->setPackLabelTuning("subject", "cat", std::nullopt, false, project);
    EXPECT_EQ(labelRows(), "1:cat:a cat:-:0");
    studio.store->setPackLabelTuning("subject", "cat", std::nullopt, true, project);
    EXPECT_EQ(labelRows(), "1:cat:a cat:-:0");
}

TEST_F(LabelsTest, ReplacingALabelSetupRestoresWhatWasRead) {
    LabelDefinition tuned = label("dog", "");
    tuned.threshold = 0.4f;
    tuned.enabled = false;
    studio.store->insertLabel(tuned, std::nullopt, project);
    studio.store->insertLabel(label("cat"), std::nullopt, project);
    studio.store->insertLabel(label("beach"), std::nullopt, std::nullopt);
    studio.store->setLabelPacks({"wedding"}, project);
    const std::vector<LabelDefinition> before = studio.store->labels(project);
    const std::set<std::string> packsBefore = studio.store->labelPacks(project);

    studio.store->replaceLabelSetup({}, {}, project);
    EXPECT_TRUE(studio.store->labels(project).empty());
    EXPECT_TRUE(studio.store->labelPacks(project).empty());
    EXPECT_EQ(values(studio.store->labels(std::nullopt)), (std::vector<std::string>{"beach"}));

    studio.store->replaceLabelSetup(packsBefore, before, project);
    const std::vector<LabelDefinition> after = studio.store->labels(project);
    EXPECT_EQ(after, before);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].createdAt, before[0].createdAt);
    EXPECT_EQ(studio.store->labelPacks(project), packsBefore);

    // Values are written as read; a row without an id gets a new one. A
    // failing row leaves the scope as it was.
    LabelDefinition fresh = label("Odd, Value");
    std::vector<LabelDefinition> more = before;
    more.push_back(fresh);
    studio.store->replaceLabelSetup({}, more, project);
    const std::vector<LabelDefinition> withFresh = studio.store->labels(project);
    ASSERT_EQ(withFresh.size(), 3u);
    EXPECT_EQ(withFresh[2].value, "Odd, Value");
    EXPECT_GT(withFresh[2].id->raw, before[1].id->raw);
    more.push_back(fresh);
    EXPECT_THROW(studio.store->replaceLabelSetup({"sports"}, more, project), SQLiteError);
    EXPECT_EQ(studio.store->labels(project), withFresh);
    EXPECT_TRUE(studio.store->labelPacks(project).empty());
}

TEST_F(LabelsTest, ClipLabelsByHandAndByRule) {
    const ClipID clip = studio.addClip(project, "/m/a.mov");
    const ClipID second = studio.addClip(project, "/m/b.mov");
    EXPECT_TRUE(studio.store->allClipLabels().empty());
    studio.sql->run("INSERT INTO rule (predicates, action, value, created_at) VALUES ('[]', 'label', 'x', 0)");
    const RuleID rule(studio.sql->lastInsertRowId());

    EXPECT_TRUE(studio.store->addClipLabel(clip, "subject", "dog", rule));
    EXPECT_TRUE(studio.store->addClipLabel(clip, "setting", "beach", std::nullopt));
    EXPECT_TRUE(studio.store->addClipLabel(second, "subject", "dog", rule));
    // Whoever wrote the pair first keeps it.
    EXPECT_FALSE(studio.store->addClipLabel(clip, "subject", "dog", std::nullopt));
    EXPECT_FALSE(studio.store->addClipLabel(clip, "setting", "beach", rule));
    EXPECT_EQ(studio.text("SELECT rule_id FROM clip_label WHERE attribute = 'setting'"), "null");

    EXPECT_EQ(studio.store->clipLabels(clip).size(), 2u);
    const auto all = studio.store->allClipLabels();
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(all.at(second), (std::vector<StudioStore::ClipLabel>{{"subject", "dog"}}));
    EXPECT_EQ(studio.store->ruleLabelsOfClip(clip),
              (std::vector<StudioStore::RuleClipLabel>{{rule, clip, {"subject", "dog"}}}));
    EXPECT_EQ(studio.store->clipLabelsOfRule(rule).size(), 2u);

    studio.store->removeClipLabel(second, "subject", "dog");
    EXPECT_EQ(studio.store->clipLabelsOfRule(rule),
              (std::vector<StudioStore::RuleClipLabel>{{rule, clip, {"subject", "dog"}}}));
    studio.store->deleteRuleLabels(rule);
    EXPECT_EQ(studio.store->clipLabels(clip), (std::vector<StudioStore::ClipLabel>{{"setting", "beach"}}));

    // Deleting the rule row takes its labels with it.
    studio.store->addClipLabel(second, "subject", "cat", rule);
    studio.sql->run("DELETE FROM rule");
    EXPECT_TRUE(studio.store->clipLabels(second).empty());
    EXPECT_EQ(studio.store->clipLabels(clip).size(), 1u);
}

} // namespace
} // namespace tarnix
