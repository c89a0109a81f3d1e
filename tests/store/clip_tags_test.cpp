/*
 * Covers the tags on clips, which come either from the user's hand or from a rule; a tag row
 * without a rule is a hand tag. The tests follow a tag from its normalised spelling through
 * adding, reading back by clip, project or rule, and removal. The main rule kept throughout is
 * that a hand tag outranks a rule's tag of the same name. Replacing a clip's rows wholesale skips
 * both normalising and ranking and writes what it is given.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "store/rules.h"
#include "store/tags.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;
using ClipTag = ClipTag;

// Both rules are real rows made while the fixture is built, because a tag may not name a rule that
// does not exist.
struct ClipTagsTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID clip = studio.addClip(project, "/m/a.mov");
    RuleID rule = addRule();
    RuleID otherRule = addRule();

    RuleID addRule() {
        studio.sql->run("INSERT INTO rule (predicates, action, value, created_at) VALUES ('[]', 'tag', 't', 0)");
        // Must be read straight after the insert, since any later insert on this connection would
        // change it.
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
    for (const Case& c : cases) EXPECT_EQ(normalizedTag(c.typed), c.normal) << c.typed;

    EXPECT_TRUE(addTag(*studio.store, "  Beach\n", clip, std::nullopt));
    EXPECT_EQ(tags(*studio.store, clip), (std::vector<std::string>{"beach"}));
    EXPECT_FALSE(addTag(*studio.store, " \n ", clip, std::nullopt));
    EXPECT_FALSE(addTag(*studio.store, "", clip, rule));
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM clip_tag"), "1");
    EXPECT_FALSE(removeTag(*studio.store, "dunes", clip));
    // Removing normalises what was typed as well, so BEACH with a trailing space finds beach.
    EXPECT_TRUE(removeTag(*studio.store, "BEACH ", clip));
    EXPECT_TRUE(tags(*studio.store, clip).empty());
}

TEST_F(ClipTagsTest, AHandTagSurvivesARulesAdd) {
    // A missing rule in existing could mean no tag or a hand tag, so existingIsHand tells the two
    // apart. In after, a missing rule means a hand tag.
    struct Case {
        std::optional<RuleID> existing; // nothing when the clip has no such tag yet
        bool existingIsHand;
        std::optional<RuleID> adding;
        bool changed;
        // A hand add reports true even over a hand tag, and takes over a rule's tag. A rule's add
        // reports true just when the clip lacked the tag: another rule's tag stays with the rule
        // that set it first.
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
        if (c.existing || c.existingIsHand) addTag(*studio.store, "night", clip, c.existing);
        EXPECT_EQ(addTag(*studio.store, "Night", clip, c.adding), c.changed);
        // Comparing the whole list also shows that a second add never leaves two rows for the same
        // tag.
        EXPECT_EQ(clipTags(*studio.store, {clip}), (std::vector<ClipTag>{{clip, "night", c.after}}));
    }

    // The hand tag is no rule's any more: deleting the rule leaves it.
    studio.sql->run("DELETE FROM clip_tag");
    addTag(*studio.store, "night", clip, rule);
    addTag(*studio.store, "night", clip, std::nullopt);
    EXPECT_TRUE(ruleTagsOfClip(*studio.store, clip).empty());
    deleteRule(*studio.store, rule, false);
    EXPECT_EQ(tags(*studio.store, clip), (std::vector<std::string>{"night"}));
}

TEST_F(ClipTagsTest, TagsAreReadByClipProjectAndRule) {
    const ClipID second = studio.addClip(project, "/m/b.mov");
    const ProjectID other = studio.addProject("Other");
    const ClipID elsewhere = studio.addClip(other, "/m/c.mov");
    addTag(*studio.store, "zoo", clip, std::nullopt);
    addTag(*studio.store, "ant", clip, rule);
    addTag(*studio.store, "zoo", second, rule);
    addTag(*studio.store, "mid", elsewhere, otherRule);

    EXPECT_EQ(tags(*studio.store, clip), (std::vector<std::string>{"ant", "zoo"}));
    // Asked for second before clip, yet the rows come ordered by clip and then by tag.
    EXPECT_EQ(clipTags(*studio.store, {second, clip}),
              (std::vector<ClipTag>{{clip, "ant", rule}, {clip, "zoo", std::nullopt}, {second, "zoo", rule}}));
    EXPECT_EQ(tagsOfProjects(*studio.store, {project}),
              (std::unordered_map<ClipID, std::vector<std::string>>{{clip, {"ant", "zoo"}}, {second, {"zoo"}}}));
    EXPECT_EQ(tagsOfProjects(*studio.store, {project, other}).size(), 3u);
    EXPECT_TRUE(tagsOfProjects(*studio.store, {}).empty());
    EXPECT_TRUE(clipTags(*studio.store, {}).empty());
    EXPECT_EQ(ruleTagsOfClip(*studio.store, clip), (std::vector<ClipTag>{{clip, "ant", rule}}));
    // Counts span all projects and are ordered by tag, not by count: zoo has the most and still
    // comes last.
    EXPECT_EQ(tagCounts(*studio.store), (std::vector<TagCount>{{"ant", 1}, {"mid", 1}, {"zoo", 2}}));

    std::vector<ClipTag> ofRule = tagsOfRule(*studio.store, rule);
    // The order of tagsOfRule is not promised here, so the rows are sorted by clip first.
    std::sort(ofRule.begin(), ofRule.end(), [](const ClipTag& a, const ClipTag& b) { return a.clip.raw < b.clip.raw; });
    EXPECT_EQ(ofRule, (std::vector<ClipTag>{{clip, "ant", rule}, {second, "zoo", rule}}));
    // Detaching keeps the tags but clears their rule, which turns them into hand tags;
    // deleteRuleTags below removes the rows themselves.
    detachRuleTags(*studio.store, rule);
    EXPECT_TRUE(tagsOfRule(*studio.store, rule).empty());
    EXPECT_EQ(tags(*studio.store, second), (std::vector<std::string>{"zoo"}));
    deleteRuleTags(*studio.store, otherRule);
    EXPECT_TRUE(tags(*studio.store, elsewhere).empty());
    EXPECT_EQ(tagCounts(*studio.store).size(), 2u);
}

TEST_F(ClipTagsTest, ReplacingClipTagsWritesExactlyTheRowsGiven) {
    const ClipID second = studio.addClip(project, "/m/b.mov");
    const ClipID untouched = studio.addClip(project, "/m/c.mov");
    addTag(*studio.store, "old", clip, std::nullopt);
    addTag(*studio.store, "old", second, rule);
    addTag(*studio.store, "keep", untouched, std::nullopt);

    // The first list decides which clips are rewritten. With that list empty, the row given is
    // dropped.
    replaceClipTags(*studio.store, {}, {{clip, "ignored", std::nullopt}});
    EXPECT_EQ(tags(*studio.store, clip), (std::vector<std::string>{"old"}));

    // As Typed keeps its capitals, which addTag would have lowered. The second clip gets no row,
    // so its old tag is gone after the call.
    const std::vector<ClipTag> rows{{clip, "As Typed", rule}, {clip, "hand", std::nullopt}};
    replaceClipTags(*studio.store, {clip, second}, rows);
    EXPECT_EQ(clipTags(*studio.store, {clip, second}), rows);
    EXPECT_EQ(tags(*studio.store, untouched), (std::vector<std::string>{"keep"}));

    // A row naming a rule that is gone fails, and the clips keep their rows.
    EXPECT_THROW(replaceClipTags(*studio.store, {clip}, {{clip, "new", std::nullopt}, {clip, "gone", RuleID(99)}}),
                 SQLiteError);
    EXPECT_EQ(clipTags(*studio.store, {clip}), rows);
    // An unknown clip throws; false is kept for a tag that changes nothing.
    EXPECT_THROW(addTag(*studio.store, "x", ClipID(99), std::nullopt), SQLiteError);
}

} // namespace
} // namespace tarnix
