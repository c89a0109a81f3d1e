/*
 * Checks the labels and label packs kept for the whole studio or for one project, and the labels
 * attached to clips by hand or by a rule. A missing project id stands for the studio, and the
 * tests write to one scope and then read the others to see that they are unchanged. Values go
 * through a normal form on insert, update and tuning, while replacing a whole setup writes them as
 * they are, so that what was read can be put back. Clip labels live apart from label definitions
 * and follow the rule that wrote them.
 */
#include <gtest/gtest.h>

#include "store/labels.h"
#include "store/rules.h"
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
    // Joining with NULL gives NULL, which group_concat leaves out, so a row without a project or
    // threshold would vanish if IFNULL did not fill the gap. "1:dog::-:0" reads as project 1,
    // value dog, empty prompt, no threshold, switched off. An empty table reads as "null".
    std::string labelRows() {
        return studio.text(
            "SELECT group_concat(IFNULL(project_id, 'studio') || ':' || value || ':' || prompt || ':' || "
            "IFNULL(threshold, '-') || ':' || enabled, ' ') FROM label");
    }
};

TEST_F(LabelsTest, EachScopeReadsOnlyItsOwnLabelsAndPacks) {
    insertLabel(*studio.store, label("beach"), std::nullopt, std::nullopt);
    insertLabel(*studio.store, label("pier"), std::nullopt, project);
    insertLabel(*studio.store, label("dune"), std::nullopt, other);
    insertLabel(*studio.store, label("cliff"), std::nullopt, project);
    setLabelPacks(*studio.store, {"wedding", "sports"}, std::nullopt);
    setLabelPacks(*studio.store, {"wedding", "travel"}, project);

    EXPECT_EQ(values(labels(*studio.store, std::nullopt)), (std::vector<std::string>{"beach"}));
    EXPECT_EQ(values(labels(*studio.store, project)), (std::vector<std::string>{"pier", "cliff"}));
    EXPECT_EQ(labelPacks(*studio.store, project), (std::set<std::string>{"travel", "wedding"}));

    const ActiveLabels studioWide = activeLabels(*studio.store, std::nullopt);
    EXPECT_EQ(studioWide.packs, (std::set<std::string>{"sports", "wedding"}));
    EXPECT_EQ(values(studioWide.labels), (std::vector<std::string>{"beach"}));
    // A project works with the studio's packs and its own, the shared one counted once, and with
    // the studio's labels ahead of its own. The plain readers above return one scope only.
    const ActiveLabels inProject = activeLabels(*studio.store, project);
    EXPECT_EQ(inProject.packs, (std::set<std::string>{"sports", "travel", "wedding"}));
    EXPECT_EQ(values(inProject.labels), (std::vector<std::string>{"beach", "pier", "cliff"}));

    // Clearing or replacing one scope's packs must leave the other's as they are, even for a pack
    // that both had chosen.
    setLabelPacks(*studio.store, {}, project);
    EXPECT_TRUE(labelPacks(*studio.store, project).empty());
    EXPECT_EQ(labelPacks(*studio.store, std::nullopt), (std::set<std::string>{"sports", "wedding"}));
    setLabelPacks(*studio.store, {"travel"}, std::nullopt);
    setLabelPacks(*studio.store, {"sports"}, project);
    EXPECT_EQ(labelPacks(*studio.store, project), (std::set<std::string>{"sports"}));
    EXPECT_EQ(labelPacks(*studio.store, std::nullopt), (std::set<std::string>{"travel"}));
}

TEST_F(LabelsTest, InsertingStoresTheNormalValueOncePerScope) {
    LabelDefinition given = label("Red,  Car");
    given.threshold = 0.25f;
    given.enabled = false;
    given.createdAt = Date{5};
    const LabelDefinition stored = insertLabel(*studio.store, given, std::nullopt, project);
    ASSERT_TRUE(stored.id);
    // The normal form is in lower case, without the comma, and with single spaces between words.
    EXPECT_EQ(stored.value, "red car");
    EXPECT_EQ(stored.createdAt, Date{5}); // as given; the row has the time of the insert
    const std::vector<LabelDefinition> read = labels(*studio.store, project);
    ASSERT_EQ(read.size(), 1u);
    // These are equal although the creation times differ, 5 against the time of the insert, so the
    // comparison of definitions does not take that time into account.
    EXPECT_EQ(read[0], stored);
    EXPECT_EQ(read[0].threshold, 0.25f);
    EXPECT_GT(read[0].createdAt->secondsSince1970, 5);

    // Duplicates are judged by the normal value within a scope, so the same words are accepted for
    // another project and once for the studio.
    EXPECT_THROW(insertLabel(*studio.store, label("red car"), std::nullopt, project), SQLiteError);
    EXPECT_NO_THROW(insertLabel(*studio.store, label("red car"), std::nullopt, other));
    EXPECT_NO_THROW(insertLabel(*studio.store, label("RED CAR"), std::nullopt, std::nullopt));
    // SQLite treats NULLs as different from each other in an ordinary unique index, so the studio
    // scope, whose project id is NULL, needs a rule of its own for this to throw.
    EXPECT_THROW(insertLabel(*studio.store, label("red  car"), std::nullopt, std::nullopt), SQLiteError);

    // A given id is used as it is, which lets a deleted label return under its old one.
    const LabelDefinition back = insertLabel(*studio.store, label("boat"), LabelID(40), project);
    EXPECT_EQ(back.id, LabelID(40));
    EXPECT_EQ(labels(*studio.store, project).back().id, LabelID(40));
}

TEST_F(LabelsTest, UpdatingAndDeletingALabel) {
    const ClipID clip = studio.addClip(project, "/m/a.mov");
    LabelDefinition stored = insertLabel(*studio.store, label("boat"), std::nullopt, project);
    // Sets a known time, so the check below can tell that an update leaves the creation time
    // alone.
    studio.sql->run("UPDATE label SET created_at = 7");
    stored.value = "Sail, Boat";
    stored.threshold = 0.5f;
    updateLabel(*studio.store, stored);
    EXPECT_EQ(labelRows(), "1:sail boat:a photo:0.5:1");
    EXPECT_EQ(studio.text("SELECT created_at FROM label"), "7.0");

    LabelDefinition withoutID = label("ghost");
    // Without an id there is no row to update; the call neither throws nor adds one, as the empty
    // list at the end confirms.
    updateLabel(*studio.store, withoutID);
    addClipLabel(*studio.store, clip, "subject", "sail boat", std::nullopt);
    deleteLabel(*studio.store, *stored.id);
    deleteLabel(*studio.store, LabelID(999));
    EXPECT_TRUE(labels(*studio.store, project).empty());
    // Deleting a definition does not remove its value from clips that already carry it.
    EXPECT_EQ(clipLabels(*studio.store, clip).size(), 1u);
}

TEST_F(LabelsTest, PackLabelTuningWritesOnlyWhatDiffersFromThePack) {
    // Off, then on again: no row is left behind.
    setPackLabelTuning(*studio.store, "subject", "Dog", std::nullopt, false, project);
    EXPECT_EQ(labelRows(), "1:dog::-:0");
    // The different spellings of dog all reach the same row, which is changed in place instead of
    // being added again.
    setPackLabelTuning(*studio.store, "subject", "dog", 0.25f, false, project);
    EXPECT_EQ(labelRows(), "1:dog::0.25:0");
    setPackLabelTuning(*studio.store, "subject", "dog", 0.5f, true, project);
    EXPECT_EQ(labelRows(), "1:dog::0.5:1");
    // No threshold and switched on is what the pack gives anyway, so the row is removed.
    setPackLabelTuning(*studio.store, "subject", "DOG", std::nullopt, true, project);
    EXPECT_EQ(labelRows(), "null");

    setPackLabelTuning(*studio.store, "subject", "dog", 0.5f, true, std::nullopt);
    EXPECT_EQ(labelRows(), "studio:dog::0.5:1");
    // The project has no row of its own for dog, so its default finds nothing to remove and must
    // not reach the studio's row.
    setPackLabelTuning(*studio.store, "subject", "dog", std::nullopt, true, project); // another scope
    EXPECT_EQ(labelRows(), "studio:dog::0.5:1");
    setPackLabelTuning(*studio.store, "subject", "dog", std::nullopt, true, std::nullopt);
    EXPECT_EQ(labelRows(), "null");

    // A label the user wrote is retuned in place and kept by the default.
    insertLabel(*studio.store, label("cat", "a cat"), std::nullopt, project);
    setPackLabelTuning(*studio.store, "subject", "cat", std::nullopt, false, project);
    EXPECT_EQ(labelRows(), "1:cat:a cat:-:0");
    setPackLabelTuning(*studio.store, "subject", "cat", std::nullopt, true, project);
    EXPECT_EQ(labelRows(), "1:cat:a cat:-:0");
}

TEST_F(LabelsTest, ReplacingALabelSetupRestoresWhatWasRead) {
    LabelDefinition tuned = label("dog", "");
    tuned.threshold = 0.4f;
    tuned.enabled = false;
    insertLabel(*studio.store, tuned, std::nullopt, project);
    insertLabel(*studio.store, label("cat"), std::nullopt, project);
    insertLabel(*studio.store, label("beach"), std::nullopt, std::nullopt);
    setLabelPacks(*studio.store, {"wedding"}, project);
    const std::vector<LabelDefinition> before = labels(*studio.store, project);
    const std::set<std::string> packsBefore = labelPacks(*studio.store, project);

    replaceLabelSetup(*studio.store, {}, {}, project);
    EXPECT_TRUE(labels(*studio.store, project).empty());
    EXPECT_TRUE(labelPacks(*studio.store, project).empty());
    EXPECT_EQ(values(labels(*studio.store, std::nullopt)), (std::vector<std::string>{"beach"}));

    replaceLabelSetup(*studio.store, packsBefore, before, project);
    const std::vector<LabelDefinition> after = labels(*studio.store, project);
    EXPECT_EQ(after, before);
    ASSERT_EQ(after.size(), 2u);
    // Checked separately, because comparing definitions passes over the creation time.
    EXPECT_EQ(after[0].createdAt, before[0].createdAt);
    EXPECT_EQ(labelPacks(*studio.store, project), packsBefore);

    // Values are written as read; a row without an id gets a new one. A
    // failing row leaves the scope as it was.
    LabelDefinition fresh = label("Odd, Value");
    std::vector<LabelDefinition> more = before;
    more.push_back(fresh);
    replaceLabelSetup(*studio.store, {}, more, project);
    const std::vector<LabelDefinition> withFresh = labels(*studio.store, project);
    ASSERT_EQ(withFresh.size(), 3u);
    // An insert would have stored "odd value"; here the comma and capitals survive.
    EXPECT_EQ(withFresh[2].value, "Odd, Value");
    EXPECT_GT(withFresh[2].id->raw, before[1].id->raw);
    // The list now holds the new label twice without ids, so the second copy breaks the rule
    // against duplicates after other rows have been written. Labels and packs must both return to
    // their earlier state, without "sports".
    more.push_back(fresh);
    EXPECT_THROW(replaceLabelSetup(*studio.store, {"sports"}, more, project), SQLiteError);
    EXPECT_EQ(labels(*studio.store, project), withFresh);
    EXPECT_TRUE(labelPacks(*studio.store, project).empty());
}

TEST_F(LabelsTest, ClipLabelsByHandAndByRule) {
    const ClipID clip = studio.addClip(project, "/m/a.mov");
    const ClipID second = studio.addClip(project, "/m/b.mov");
    EXPECT_TRUE(allClipLabels(*studio.store).empty());
    // The rule is a real row because the labels refer to it, and deleting it at the end has to
    // take them along.
    studio.sql->run("INSERT INTO rule (predicates, action, value, created_at) VALUES ('[]', 'label', 'x', 0)");
    const RuleID rule(studio.sql->lastInsertRowId());

    EXPECT_TRUE(addClipLabel(*studio.store, clip, "subject", "dog", rule));
    EXPECT_TRUE(addClipLabel(*studio.store, clip, "setting", "beach", std::nullopt));
    EXPECT_TRUE(addClipLabel(*studio.store, second, "subject", "dog", rule));
    // Whoever wrote the pair first keeps it.
    EXPECT_FALSE(addClipLabel(*studio.store, clip, "subject", "dog", std::nullopt));
    EXPECT_FALSE(addClipLabel(*studio.store, clip, "setting", "beach", rule));
    EXPECT_EQ(studio.text("SELECT rule_id FROM clip_label WHERE attribute = 'setting'"), "null");

    EXPECT_EQ(clipLabels(*studio.store, clip).size(), 2u);
    const auto all = allClipLabels(*studio.store);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(all.at(second), (std::vector<ClipLabel>{{"subject", "dog"}}));
    // Only the label the rule wrote is listed, not the one set by hand on the same clip.
    EXPECT_EQ(ruleLabelsOfClip(*studio.store, clip), (std::vector<RuleClipLabel>{{rule, clip, {"subject", "dog"}}}));
    EXPECT_EQ(clipLabelsOfRule(*studio.store, rule).size(), 2u);

    removeClipLabel(*studio.store, second, "subject", "dog");
    EXPECT_EQ(clipLabelsOfRule(*studio.store, rule), (std::vector<RuleClipLabel>{{rule, clip, {"subject", "dog"}}}));
    // Takes away the rule's remaining label and keeps the one set by hand; the rule itself stays,
    // so it can label the second clip again below.
    deleteRuleLabels(*studio.store, rule);
    EXPECT_EQ(clipLabels(*studio.store, clip), (std::vector<ClipLabel>{{"setting", "beach"}}));

    // Deleting the rule row takes its labels with it.
    addClipLabel(*studio.store, second, "subject", "cat", rule);
    studio.sql->run("DELETE FROM rule");
    EXPECT_TRUE(clipLabels(*studio.store, second).empty());
    EXPECT_EQ(clipLabels(*studio.store, clip).size(), 1u);
}

} // namespace
} // namespace tarnix
