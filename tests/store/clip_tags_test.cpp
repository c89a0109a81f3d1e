#include <algorithm>

#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;
using ClipTag = StudioStore::ClipTag;

struct ClipTagsTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID clip = studio.addClip(project, "/m/a.mov");
    RuleID rule = addRule();
    RuleID otherRule = addRule();

    RuleID addRule() {
        studio.sql->run("INSERT INTO rule (predicates, action, value, created_at) VALUES ('[]', 'tag', 't', 0)");
        return RuleID(studio.sql->lastInsertRowId());
    }
};

TEST_F(ClipTagsTest, TagsAreTrimmedAndLowerCased) {
    struct Case {
        std::string typed;
        std::string normal;
    } cases[] = {
        {"  Beach\n", "beach"},
        {"\u00A0\tSunset Glow\u2028", "sunset glow"},
        {"\u00C9T\u00C9", "\u00E9t\u00E9"},
        {" \n\u3000", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StudioStore::normalizedTag(c.typed), c.normal) << c.typed;

    EXPECT_TRUE(studio.store->addTag("  Beach\n", clip, std::nullopt));
    EXPECT_EQ(studio.store->tags(clip), (std::vector<std::string>{"beach"}));
    EXPECT_FALSE(studio.store->addTag(" \n ", clip, std::nullopt));
    EXPECT_FALSE(studio.store->addTag("", clip, rule));
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM clip_tag"), "1");
    EXPECT_FALSE(studio.store->removeTag("dunes", clip));
    EXPECT_TRUE(studio.store->removeTag("BEACH ", clip));
    EXPECT_TRUE(studio.store->tags(clip).empty());
}

TEST_F(ClipTagsTest, AHandTagSurvivesARulesAdd) {
    struct Case {
        std::optional<RuleID> existing;  // nothing when the clip has no such tag yet
        bool existingIsHand;
        std::optional<RuleID> adding;
        bool changed;
        std::optional<RuleID> after;
    } cases[] = {
        {std::nullopt, false, std::nullopt, true, std::nullopt},
        {std::nullopt, false, rule, true, rule},
        {std::nullopt, true, std::nullopt, true, std::nullopt},
        {std::nullopt, true, rule, false, std::nullopt},
        {rule, false, std::nullopt, true, std::nullopt},
        {rule, false, rule, false, rule},
        {otherRule, false, rule, false, otherRule},
    };
    for (const Case& c : cases) {
        studio.sql->run("DELETE FROM clip_tag");
        if (c.existing || c.existingIsHand) studio.store->addTag("night", clip, c.existing);
        EXPECT_EQ(studio.store->addTag("Night", clip, c.adding), c.changed);
        EXPECT_EQ(studio.store->clipTags({clip}), (std::vector<ClipTag>{{clip, "night", c.after}}));
    }

    // The hand tag is no rule's any more: deleting the rule leaves it.
    studio.sql->run("DELETE FROM clip_tag");
    studio.store->addTag("night", clip, rule);
    studio.store->addTag("night", clip, std::nullopt);
    EXPECT_TRUE(studio.store->ruleTagsOfClip(clip).empty());
    studio.store->deleteRule(rule, false);
    EXPECT_EQ(studio.store->tags(clip), (std::vector<std::string>{"night"}));
}

TEST_F(ClipTagsTest, TagsAreReadByClipProjectAndRule) {
    const ClipID second = studio.addClip(project, "/m/b.mov");
    const ProjectID other = studio.addProject("Other");
    const ClipID elsewhere = studio.addClip(other, "/m/c.mov");
    studio.store->addTag("zoo", clip, std::nullopt);
    studio.store->addTag("ant", clip, rule);
    studio.store->addTag("zoo", second, rule);
    studio.store->addTag("mid", elsewhere, otherRule);

    EXPECT_EQ(studio.store->tags(clip), (std::vector<std::string>{"ant", "zoo"}));
    EXPECT_EQ(studio.store->clipTags({second, clip}),
              (std::vector<ClipTag>{{clip, "ant", rule}, {clip, "zoo", std::nullopt}, {second, "zoo", rule}}));
    EXPECT_EQ(studio.store->tagsOfProjects({project}),
              (std::unordered_map<ClipID, std::vector<std::string>>{{clip, {"ant", "zoo"}}, {second, {"zoo"}}}));
    EXPECT_EQ(studio.store->tagsOfProjects({project, other}).size(), 3u);
    EXPECT_TRUE(studio.store->tagsOfProjects({}).empty());
    EXPECT_TRUE(studio.store->clipTags({}).empty());
    EXPECT_EQ(studio.store->ruleTagsOfClip(clip), (std::vector<ClipTag>{{clip, "ant", rule}}));
    EXPECT_EQ(studio.store->tagCounts(),
              (std::vector<StudioStore::TagCount>{{"ant", 1}, {"mid", 1}, {"zoo", 2}}));

    std::vector<ClipTag> ofRule = studio.store->tagsOfRule(rule);
    std::sort(ofRule.begin(), ofRule.end(), [](const ClipTag& a, const ClipTag& b) { return a.clip.raw < b.clip.raw; });
    EXPECT_EQ(ofRule, (std::vector<ClipTag>{{clip, "ant", rule}, {second, "zoo", rule}}));
    studio.store->detachRuleTags(rule);
    EXPECT_TRUE(studio.store->tagsOfRule(rule).empty());
    EXPECT_EQ(studio.store->tags(second), (std::vector<std::string>{"zoo"}));
    studio.store->deleteRuleTags(otherRule);
    EXPECT_TRUE(studio.store->tags(elsewhere).empty());
    EXPECT_EQ(studio.store->tagCounts().size(), 2u);
}

TEST_F(ClipTagsTest, ReplacingClipTagsWritesExactlyTheRowsGiven) {
    const ClipID second = studio.addClip(project, "/m/b.mov");
    const ClipID untouched = studio.addClip(project, "/m/c.mov");
    studio.store->addTag("old", clip, std::nullopt);
    studio.store->addTag("old", second, rule);
    studio.store->addTag("keep", untouched, std::nullopt);

    studio.store->replaceClipTags({}, {{clip, "ignored", std::nullopt}});
    EXPECT_EQ(studio.store->tags(clip), (std::vector<std::string>{"old"}));

    const std::vector<ClipTag> rows{{clip, "As Typed", rule}, {clip, "hand", std::nullopt}};
    studio.store->replaceClipTags({clip, second}, rows);
    EXPECT_EQ(studio.store->clipTags({clip, second}), rows);
    EXPECT_EQ(studio.store->tags(untouched), (std::vector<std::string>{"keep"}));

    // A row naming a rule that is gone fails, and the clips keep their rows.
    EXPECT_THROW(studio.store->replaceClipTags({clip}, {{clip, "new", std::nullopt}, {clip, "gone", RuleID(99)}}),
                 SQLiteError);
    EXPECT_EQ(studio.store->clipTags({clip}), rows);
    EXPECT_THROW(studio.store->addTag("x", ClipID(99), std::nullopt), SQLiteError);
}

} // namespace
} // namespace tarnix
