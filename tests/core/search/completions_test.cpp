/*
 * Checks what the search field offers while a query is being typed: sort words, attribute values
 * and spoken phrases. The fixture sets up two clips with camera labels and transcripts, and the
 * tests mostly call complete with a piece of text and compare the values in order. Calling
 * complete also loads the index, which spokenPhrases needs but does not load itself. The last test
 * goes without the fixture, to see a studio with no footage.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/search/completions.h"
#include "core/search/search_index.h"
#include "core/search/search_state.h"
#include "store/clips.h"
#include "store/transcripts.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

using testing::along;

struct CompletionsTest : ::testing::Test, testing::SearchStudio {
    void SetUp() override {
        testing::quietLogs();
        addClip("a.mov", {along(0)}, "Alpha Cam");
        addClip("b.mov", {along(0)}, "Beta");
        const std::vector<Clip> clips = clipsIn(store, project);
        // Capitals and punctuation differ between the clips on purpose of the count: "Welcome,
        // everyone!" and "welcome everyone" must come out as one phrase said twice.
        replaceTranscript(
            store, clips[0].id,
            {{clips[0].id, {0, 0.5}, "Welcome, everyone!", {}}, {clips[0].id, {0.5, 1}, "welcome home.", {}}}, {});
        replaceTranscript(store, clips[1].id, {{clips[1].id, {0, 1}, "welcome everyone", {}}}, {});
    }

    std::vector<std::string> valuesOf(const std::vector<Completion>& completions) {
        std::vector<std::string> values;
        for (const Completion& completion : completions) values.push_back(completion.value);
        return values;
    }
};

TEST_F(CompletionsTest, SortWordsCompleteAfterSort) {
    struct Case {
        std::string text;
        std::vector<std::string> values;
    };
    for (const Case& c : std::vector<Case>{
             {"sort:", {"best", "oldest", "newest", "longest", "shortest", "name", "imported"}},
             {"Sort:o", {"oldest"}},
             {"sort:x", {}},
         }) {
        SCOPED_TRACE(c.text);
        const std::vector<Completion> completions = complete(studio, c.text, scope, {}, std::nullopt, 8);
        EXPECT_EQ(valuesOf(completions), c.values);
        // The token is written in lower case even when the text began with "Sort:".
        for (const Completion& completion : completions) EXPECT_EQ(completion.token, "sort:" + completion.value);
    }
}

TEST_F(CompletionsTest, AttributeValuesCompleteUnderAliasesAndQuotes) {
    // The alias "cam" and a quote not yet closed lead to the same value, which is offered in lower
    // case although the label is "Alpha Cam".
    for (const std::string text : {"camera:al", "cam:al", "camera:\"al"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(valuesOf(complete(studio, text, scope, {}, std::nullopt, 8)),
                  (std::vector<std::string>{"alpha cam"}));
    }
    // An unknown attribute name offers nothing, rather than falling back to the other attributes
    // that have a value starting with "al".
    EXPECT_TRUE(complete(studio, "nonsense:al", scope, {}, std::nullopt, 8).empty());
    EXPECT_TRUE(complete(studio, " \t", scope, {}, std::nullopt, 8).empty());
}

TEST_F(CompletionsTest, SpokenPhrasesStartAtTheTypedWord) {
    // Runs before any index is loaded, so it must stay ahead of the call to complete below.
    EXPECT_TRUE(spokenPhrases(studio, "we", *studio.search.index, 2).empty());
    complete(studio, "sort:", scope, {}, std::nullopt, 8); // loads the index
    const std::vector<Completion> phrases = spokenPhrases(studio, "wel", *studio.search.index, 2);
    // The phrase said twice comes before the one said once.
    EXPECT_EQ(valuesOf(phrases), (std::vector<std::string>{"welcome everyone", "welcome home"}));
    EXPECT_EQ(phrases[0].count, 2);
    // The token carries the quotes that keep the words together as a phrase; the value does not.
    EXPECT_EQ(phrases[0].token, "\"welcome everyone\"");
    // A last word starts no phrase, and none runs past its segment.
    EXPECT_TRUE(spokenPhrases(studio, "hom", *studio.search.index, 2).empty());
    EXPECT_TRUE(spokenPhrases(studio, "every", *studio.search.index, 2).empty());
    // A piece of punctuation standing alone, such as "--", leaves no empty word behind.
    EXPECT_EQ(segmentWords("  Welcome, everyone! -- home."), (std::vector<std::string>{"welcome", "everyone", "home"}));
}

TEST_F(CompletionsTest, FacetsOnScreenTakeThePlaceOfCounting) {
    // No clip has a camera "gamma", so the value can only come from this list. Without the list
    // the footage is counted and nothing matches.
    const std::vector<Facet> shown{{"camera", "gamma", 4}};
    EXPECT_EQ(valuesOf(complete(studio, "gam", scope, {}, shown, 8)), (std::vector<std::string>{"gamma"}));
    EXPECT_TRUE(complete(studio, "gam", scope, {}, std::nullopt, 8).empty());
}

TEST(CompletionsWithoutFootageTest, NothingIndexedCompletesNothing) {
    testing::quietLogs();
    testing::SearchStudio empty;
    // Even the sort words, which do not depend on the footage, are held back.
    EXPECT_TRUE(complete(empty.studio, "sort:", empty.scope, {}, std::nullopt, 8).empty());
}

} // namespace
} // namespace tarnix
