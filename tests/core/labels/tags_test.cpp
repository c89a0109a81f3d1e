/*
 * Exercises addTags and removeTags on two clips: how tag text is cleaned, what is timed, when an
 * undo step appears, and how undo restores tag rows. Rows are read back from the store, while the
 * clips waiting to be folded into the search index are read from the studio's search state.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/labels/tag_commands.h"
#include "core/search/search_state.h"
#include "store/clips.h"
#include "store/rules.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

// The clips are created by member initializers that use search and store, so those must stay
// declared above them.
struct TagsTest : ::testing::Test {
    testing::SearchStudio search;
    Studio& studio = search.studio;
    StudioStore& store = search.store;
    ClipID first = clipNamed("a.mov");
    ClipID second = clipNamed("b.mov");

    ClipID clipNamed(const std::string& name) {
        search.addClip(name, {testing::along(0)});
        return clipsIn(store, search.project).back().id;
    }
    std::vector<std::optional<std::string>> details(std::string_view action) {
        search.service.queue.drain();
        std::vector<std::optional<std::string>> found;
        for (const RecentTiming& row : recentTimings(store, action, 10)) found.push_back(row.detail);
        return found;
    }
};

TEST_F(TagsTest, TagsAreTrimmedLowerCasedAndNamedInTheUndoStep) {
    struct Case {
        std::vector<std::string> given;
        std::vector<ClipID> clips;
        std::vector<std::string> firstTags;
        std::string detail;
        std::string undoName;
    };
    // Blank tags are dropped before anything is recorded. The undo name carries the tag only if a
    // single one is left after that, so "Sunset" with "sunset" gives a plain "Tag" although one
    // tag is stored. The last row shows that lower-casing covers accented letters.
    const Case cases[] = {
        {{" Sunset ", "", "   "}, {first}, {"sunset"}, "sunset on 1", "Tag sunset"},
        {{"Sunset", "sunset"}, {first}, {"sunset"}, "sunset,sunset on 1", "Tag"},
        {{"A", "b"}, {first, second}, {"a", "b"}, "a,b on 2", "Tag"},
        {{" ÉTÉ "}, {first}, {"été"}, "été on 1", "Tag été"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        // Only the first clip is cleared between cases. The second keeps "a" and "b" from the
        // third case, which the checks after the loop rely on.
        replaceClipTags(store, {first}, {});
        addTags(studio, c.given, c.clips);
        EXPECT_EQ(tags(studio, first), c.firstTags);
        EXPECT_EQ(details("add_tags").front(), c.detail);
        EXPECT_EQ(studio.undoManager.undoActionName(), c.undoName);
    }
    EXPECT_EQ(tags(studio, second), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(tagCounts(studio), (std::vector<TagCount>{{"a", 1}, {"b", 1}, {"été", 1}}));
}

TEST_F(TagsTest, NothingToDoLeavesNoTraceAndNoChangeNoUndoStep) {
    addTags(studio, {" ", ""}, {first});
    addTags(studio, {"x"}, {});
    // Blank tags or an empty clip list end the command before it is timed.
    EXPECT_TRUE(details("add_tags").empty());

    addTags(studio, {"dusk"}, {first});
    addTags(studio, {"Dusk"}, {first});
    removeTags(studio, {"dawn"}, {first});
    // Adding "Dusk" again is timed but changes nothing, and neither does removing a tag the clip
    // lacks. The last undo step therefore remains the one for "dusk".
    EXPECT_EQ(details("add_tags").size(), 2u);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Tag dusk");
}

TEST_F(TagsTest, UndoAndRedoRestoreTheRowsWithTheirRules) {
    Rule rule;
    rule.when = {FilterPredicate("model", "x")};
    // The tag row needs a stored rule to refer to, so undo can be checked to bring back the rule
    // id on "beach" and none on "old".
    const RuleID id = insertRule(store, rule, std::nullopt).id;
    addTag(store, "beach", first, id);
    addTag(store, "old", second, std::nullopt);

    removeTags(studio, {"beach", "old"}, {first, second});
    EXPECT_EQ(studio.undoManager.undoActionName(), "Untag");
    EXPECT_TRUE(clipTags(store, {first, second}).empty());
    // Both clips are noted for the search index as soon as their tags change.
    EXPECT_EQ(studio.search.pendingClips, (std::unordered_set<ClipID>{first, second}));

    studio.undoManager.undo();
    const std::vector<ClipTag> before{{first, "beach", id}, {second, "old", std::nullopt}};
    EXPECT_EQ(clipTags(store, {first, second}), before);
    studio.undoManager.redo();
    EXPECT_TRUE(clipTags(store, {first, second}).empty());
    // The fold comes a quarter second after the clips were noted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Polls instead of sleeping for a fixed time, so the test ends soon after the fold. The
    // one-minute deadline keeps a fold that never comes from hanging the run, and the check after
    // the loop then fails.
    while (!studio.search.pendingClips.empty() && std::chrono::steady_clock::now() < deadline) {
        search.service.queue.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(studio.search.pendingClips.empty());
}

} // namespace
} // namespace tarnix
