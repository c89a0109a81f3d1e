/*
 * Checks the suggestions offered while a search is being typed. Completions::fragment() cuts out
 * the token that ends at the cursor, match() tells how a value begins with the typed text, and
 * rank() builds the ordered list. rank() works in two ways: a token with an attribute and a colon
 * lists the values of that attribute, while a free token draws on facets, saved searches, things
 * said and attribute names together. A Completion's kind decides its place among free suggestions
 * and the wording of its detail text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "domain/search/completion.h"
#include "support/default_locale.h"

namespace tarnix {
namespace {

using Kind = Completion::Kind;

std::vector<std::string> valuesOf(const std::vector<Completion>& completions) {
    std::vector<std::string> values;
    for (const Completion& completion : completions) values.push_back(completion.value);
    return values;
}

// Ranks without aliases. The parameters here run in a different order from rank(), which takes the
// limit last, so that most tests can leave out said and saved.
std::vector<Completion> rankFree(std::string_view token, const std::vector<Facet>& facets, std::int64_t limit = 8,
                                 const std::vector<Completion>& said = {}, const std::vector<Completion>& saved = {}) {
    return Completions::rank(token, facets, Completions::attributeNames(), {}, said, saved, limit);
}

TEST(Completions, FragmentIsTheTokenEndingAtTheCursor) {
    using Fragment = Completions::Fragment;
    struct Case {
        std::string text;
        std::optional<std::int64_t> cursor;
        std::optional<Fragment> fragment;
    };
    // The second part of a Fragment is the offset where the token starts. In "beach ann" the blank
    // is at 5, so a cursor at 6 has no token before it, while one at 8 has "an" from 6. A cursor
    // past the end acts as if at the end, and one at or below 0 finds nothing.
    const Case cases[] = {
        {"person:ann", std::nullopt, Fragment{"person:ann", 0}},
        {"beach ann", 6, std::nullopt}, // right after the blank
        {"beach ann", 8, Fragment{"an", 6}},
        {"beach ann", 5, Fragment{"beach", 0}},
        {"beach ann", 99, Fragment{"ann", 6}},
        {"beach ann", 0, std::nullopt},
        {"beach ann", -3, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"person:\"Ann Le", std::nullopt, Fragment{"person:\"Ann Le", 0}}, // a quoted blank stays
        {"tag:\"a b\" ca", std::nullopt, Fragment{"ca", 10}},
        {"a\tb", std::nullopt, Fragment{"a\tb", 0}}, // only the blank separates
        // Offsets count UTF-16 units: the clapper board takes two.
        {"\U0001F3AC cam", std::nullopt, Fragment{"cam", 3}},
        // The cursor inside a character takes the whole character.
        {"x \U0001F3AC", 3, Fragment{"\U0001F3AC", 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Completions::fragment(c.text, c.cursor), c.fragment)
            << c.text << " @" << (c.cursor ? std::to_string(*c.cursor) : "end");
}

TEST(Completions, PrefixTestByWholeCharacters) {
    struct Case {
        std::string value;
        std::string typed;
        std::optional<int> rank;
    };
    // Rank 0 means that the whole value starts with the typed text, rank 1 that a later word does,
    // and nullopt that neither holds or nothing was typed. Typed text may run across a blank, as
    // "ann l" does.
    const Case cases[] = {
        {"Ann Lee", "le", 1},
        {"Ann Lee", "AN", 0},
        {"Ann Lee", "ann l", 0},
        {"Ann Lee", "", std::nullopt},
        {"Ann Lee", "x", std::nullopt},
        {"ea", "\u00e9a", std::nullopt}, // accents are not folded
        {"\u00c9mile", "\u00e9m", 0}, // full Unicode lower-casing
        {"Ren\u00e9e", "rene\u0301", 0}, // canonically equivalent characters match
        {"e\u0331x", "e", std::nullopt}, // the value's first character is e with a mark
        {"big  sandy beach", "sa", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Completions::match(c.value, c.typed), c.rank) << c.value << " / " << c.typed;
}

TEST(Completions, ValueBranchCompletesTheNamedAttribute) {
    const std::vector<Facet> facets{
        {"camera", "B", 4}, {"tag", "Alice", 9}, {"camera", "Alice cam", 2}, {"camera", "A", 12}, {"camera", "C", 4}};
    const Completions::Aliases aliases{{"cam", "camera"}};
    const auto rank = [&](std::string_view token, std::int64_t limit) {
        return Completions::rank(token, facets, Completions::attributeNames(), aliases, {}, {}, limit);
    };

    // The alias is found despite its capital and the tokens come back with the full attribute
    // name. Higher counts go first; the limit of 3 then cuts off "Alice cam" with its count of 2.
    // The tag "Alice" stays out despite its 9, because it belongs to another attribute.
    const std::vector<Completion> all = rank("Cam:", 3);
    EXPECT_EQ(all, (std::vector<Completion>{{Kind::camera, "camera", "A", 12, "camera:A"},
                                            {Kind::camera, "camera", "B", 4, "camera:B"},
                                            {Kind::camera, "camera", "C", 4, "camera:C"}}));

    // Quotes typed around the value are ignored; a value with a blank comes back quoted.
    EXPECT_EQ(rank("camera:\"ali", 8),
              (std::vector<Completion>{{Kind::camera, "camera", "Alice cam", 2, "camera:\"Alice cam\""}}));
    EXPECT_EQ(valuesOf(rank("cam:c", 8)), (std::vector<std::string>{"C", "Alice cam"})); // whole value first
    // With a named attribute, a limit of 0 or less yields nothing, unlike in the free branch.
    EXPECT_TRUE(rank("cam:", 0).empty());
    EXPECT_TRUE(rank("cam:", -1).empty());
    EXPECT_TRUE(rank("lens:a", 8).empty());

    const std::vector<Facet> rooms{{"setting", "living room", 5}};
    // The list of attribute names is empty here, so completing the values of an attribute does not
    // depend on it.
    EXPECT_EQ(Completions::rank("setting:liv", rooms, {}, {}, {}, {}, 8),
              (std::vector<Completion>{{Kind::label, "setting", "living room", 5, "setting:\"living room\""}}));
}

TEST(Completions, FreeBranchPutsCuratedKindsAndWholeValueMatchesFirst) {
    const std::vector<Facet> facets{
        {"person", "Ben", 3}, {"setting", "beach", 40}, {"tag", "best", 2}, {"subject", "sandy beach", 90}};
    const std::vector<Completion> ranked = rankFree("be", facets);
    // Kind outweighs count: Ben with 3 and best with 2 come before beach with 40. A match on a
    // later word goes last, so sandy beach trails in spite of its 90.
    EXPECT_EQ(valuesOf(ranked), (std::vector<std::string>{"Ben", "best", "beach", "sandy beach"}));
    EXPECT_EQ(ranked[0], (Completion{Kind::person, "person", "Ben", 3, "person:Ben"}));

    // Within one rank: person, tag, saved, camera, label, value, said, attribute.
    const std::vector<Facet> mixed{{"camera", "Canon", 7}, {"folder", "cards", 50}, {"tag", "car", 1}};
    const std::vector<Completion> said{{Kind::said, "", "cast", 2, "\"cast\""}};
    const std::vector<Completion> saved{{Kind::saved, "", "Cars", 0, "tag:car camera:A"}};
    // All six match from their first character, so kind alone sets the order: cards, a plain value
    // with a count of 50, still follows Canon with 7.
    EXPECT_EQ(valuesOf(rankFree("ca", mixed, 8, said, saved)),
              (std::vector<std::string>{"car", "Cars", "Canon", "cards", "cast", "camera"}));
    EXPECT_EQ(rankFree("mod", {})[0], (Completion{Kind::attribute, "model", "model", 0, "model:"}));
}

TEST(Completions, FreeBranchCapsKindsAndSkipsRepeatedTokens) {
    const std::vector<Facet> facets{{"tag", "run", 9},  {"tag", "rush", 8}, {"tag", "rust", 7},
                                    {"tag", "ruin", 6}, {"tag", "run", 1},  {"person", "Ruth", 1}};
    // Three tags at most get in, so ruin, the fourth by count, is dropped although the limit of 8
    // leaves room. The second run facet would give the token of the first again.
    EXPECT_EQ(valuesOf(rankFree("ru", facets)), (std::vector<std::string>{"Ruth", "run", "rush", "rust"}));
    EXPECT_EQ(valuesOf(rankFree("ru", facets, 2)), (std::vector<std::string>{"Ruth", "run"}));
    // A limit of 0 or less never stops the walk; the kind cap and repeats still apply.
    std::vector<Facet> many;
    for (const char* value : {"sa", "sb", "sc", "sd"}) many.push_back({"camera", value, 1});
    many.push_back({"folder", "s1", 1});
    many.push_back({"folder", "s2", 1});
    const std::vector<Completion> unlimited = rankFree("s", many, 0);
    // sd is the fourth camera and falls to the cap. s1 and s2 come from folder, which has no kind
    // of its own and ranks as a plain value.
    EXPECT_EQ(valuesOf(unlimited), (std::vector<std::string>{"sa", "sb", "sc", "s1", "s2", "seen", "setting", "sort"}));
    EXPECT_EQ(rankFree("s", many, -5), unlimited);
    EXPECT_TRUE(rankFree("", many).empty());
}

TEST(Completions, AttributeNamesAreTheFilterableWordsAndSort) {
    const std::vector<std::string>& names = Completions::attributeNames();
    EXPECT_EQ(names.size(), 38u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "sort"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "faces"), names.end());
    // Equal addresses show that both calls return the same list and do not build a new one.
    EXPECT_EQ(&names, &Completions::attributeNames());
}

TEST(Completion, KindsQuotingAndDetail) {
    // The expected "1,200 shots" needs the digit grouping of this locale. The object is named so
    // that it lives until the end of the test; a temporary would be gone after this line.
    const testing::DefaultLocale english("en_US");
    EXPECT_EQ(Completion::kindOfAttribute("person"), Kind::person);
    EXPECT_EQ(Completion::kindOfAttribute("tag"), Kind::tag);
    EXPECT_EQ(Completion::kindOfAttribute("model"), Kind::camera);
    EXPECT_EQ(Completion::kindOfAttribute("framing"), Kind::label);
    // Attribute names are matched with their exact case, and a name without a kind of its own
    // falls back to value.
    EXPECT_EQ(Completion::kindOfAttribute("Person"), Kind::value);
    EXPECT_EQ(Completion::kindOfAttribute("speaker"), Kind::value);

    for (Kind kind : allCompletionKinds) EXPECT_EQ(completionKindFromRaw(rawValue(kind)), kind);
    EXPECT_FALSE(completionKindFromRaw(8));
    EXPECT_FALSE(completionKindFromRaw(-1));
    EXPECT_TRUE(isOwn(Kind::person) && isOwn(Kind::tag) && isOwn(Kind::saved));
    EXPECT_FALSE(isOwn(Kind::camera) || isOwn(Kind::said) || isOwn(Kind::attribute));

    EXPECT_EQ(Completion::quote("living room"), "\"living room\"");
    // A blank is what brings on the quotes; a tab does not, just as fragment() does not split at
    // one.
    EXPECT_EQ(Completion::quote("a\tb"), "a\tb");
    EXPECT_EQ(Completion::quote("say \"hi\""), "\"say \"hi\"\"");

    struct Case {
        Completion completion;
        std::string detail;
    };
    // A count of 0 is left out instead of shown: "res" stands alone, and a phrase without a count
    // reads "said on camera". A count of 1 takes the singular.
    const Case cases[] = {
        {{Kind::camera, "camera", "A", 1, "camera:A"}, "camera \u00b7 1 shot"},
        {{Kind::tag, "tag", "broll", 1200, "tag:broll"}, "tag \u00b7 1,200 shots"},
        {{Kind::value, "res", "4k", 0, "res:4k"}, "res"},
        {{Kind::said, "", "hello", 0, "\"hello\""}, "said on camera"},
        {{Kind::said, "", "hello", 1, "\"hello\""}, "said in 1 clip"},
        {{Kind::said, "", "hello", 3, "\"hello\""}, "said in 3 clips"},
        {{Kind::saved, "", "Dailies", 0, "tag:daily"}, "saved search"},
        {{Kind::attribute, "fps", "fps", 0, "fps:"}, "filter"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.completion.detail(), c.detail) << c.completion.value;
}

TEST(Completion, EqualUnderCanonicalEquivalence) {
    // Both the value and the token are spelled in two ways here, so each of them must be compared
    // and hashed by canonical equivalence.
    const Completion composed{Kind::person, "person", "Ren\u00e9e", 2, "person:Ren\u00e9e"};
    const Completion decomposed{Kind::person, "person", "Rene\u0301e", 2, "person:Rene\u0301e"};
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<Completion>{}(composed), std::hash<Completion>{}(decomposed));
    Completion other = composed;
    other.count = 3;
    EXPECT_NE(composed, other);
    other = composed;
    other.kind = Kind::tag;
    EXPECT_NE(composed, other);
}

} // namespace
} // namespace tarnix
