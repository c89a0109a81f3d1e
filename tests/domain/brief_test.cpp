/*
 * Checks how a written shot list is turned into lines with a name, a count, a part of the day,
 * people and a search query. Parsing goes line by line: headings set the part for what follows,
 * marks and counts are taken off the name, known people become filters, and repeats are dropped or
 * folded into moments that already exist. The context supplies those moments, the parts and the
 * known names, and an empty one turns the matching steps off.
 */
#include <gtest/gtest.h>

#include "domain/coverage/brief.h"

namespace tarnix {
namespace {

const std::vector<ChapterDefinition> weddingParts{
    {"getting-ready", "Getting Ready", {}},
    {"ceremony", "Ceremony", {}},
    {"reception", "Reception", {}},
};

// The expectation doesn't stop the test, so an empty result is answered with a blank line; calling
// front on it would be undefined.
BriefLine only(std::string_view text, const Brief::Context& context = {}) {
    const auto lines = Brief::parse(text, context);
    EXPECT_EQ(lines.size(), 1u) << text;
    return lines.empty() ? BriefLine{} : lines.front();
}

TEST(Brief, MarksAndCountsLeaveTheName) {
    struct Case {
        const char* text;
        const char* name;
        std::optional<std::int64_t> limit;
    };
    // A leading number is a list mark only with a space after it and few enough digits, so
    // "1.Bride" and "1234. Bride" stay whole, and "(2)" is a mark and not a count. A count needs
    // an x, a multiplication sign or an "of" phrase. Sixty is too many to be one, so "x60" stays
    // in the name, and "of course" has no number in front.
    const Case cases[] = {
        {"[x] Rings x2", "Rings", 2},
        {"- [ ] 3. Cake cutting", "Cake cutting", std::nullopt},
        {"(2) Cake", "Cake", std::nullopt},
        {"1.Bride", "1.Bride", std::nullopt},
        {"1234. Bride", "1234. Bride", std::nullopt},
        {"\u2022 2- Flowers;", "Flowers", std::nullopt},
        {"Toasts (x4)", "Toasts", 4},
        {"x4 Toasts", "Toasts", 4},
        {"4x Toasts", "Toasts", 4},
        {"Toasts \u00D73", "Toasts", 3},
        {"Hugs x60", "Hugs x60", std::nullopt},
        {"Gift box", "Gift box", std::nullopt},
        {"a couple of toasts", "Toasts", 2},
        {"two of the kids", "The kids", 2},
        {"3 of the kids", "The kids", 3},
        {"of course", "Of course", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto line = only(c.text);
        EXPECT_EQ(line.name, c.name) << c.text;
        EXPECT_EQ(line.limit, c.limit) << c.text;
    }
}

TEST(Brief, LinesAndHeadingsShapeTheText) {
    // A carriage return with a line feed is one break, a lone carriage return is one too, and the
    // blank line is kept.
    EXPECT_EQ(Brief::lines("a\r\nb\rc\n\nd"), (std::vector<std::string>{"a", "b", "c", "", "d"}));
    EXPECT_FALSE(Brief::hasSeveralLines("Vows"));
    // Lines with nothing but white space don't count towards several.
    EXPECT_FALSE(Brief::hasSeveralLines("Vows\n  \n\t\n"));
    EXPECT_TRUE(Brief::hasSeveralLines("Vows\r\nRings"));
    EXPECT_TRUE(Brief::parse("\n  \nCEREMONY\n# Reception\n", {}).empty());

    struct Case {
        const char* line;
        std::optional<std::string> heading;
    };
    // A colon makes a heading even behind a bullet, and the full-width colon works as well.
    // Capitals alone do so only without a bullet and not for a word as short as "DJ". A bare "#"
    // is a heading with an empty name, which differs from no heading.
    const Case cases[] = {
        {"Ceremony:", "Ceremony"},
        {"- Reception:", "Reception"},
        {"## Getting ready", "Getting ready"},
        {"RECEPTION", "RECEPTION"},
        {"- RECEPTION", std::nullopt},
        {"DJ", std::nullopt},
        {"Dinner\uFF1A", "Dinner"},
        {"#", ""},
        {"First dance", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Brief::heading(c.line), c.heading) << c.line;

    struct Part {
        const char* heading;
        std::optional<std::string> key;
    };
    // Case and extra words around the part's name don't matter. An empty heading must match
    // nothing, although an empty text is contained in any name.
    const Part parts[] = {
        {"Getting ready", "getting-ready"}, {"THE CEREMONY", "ceremony"}, {"Evening reception", "reception"},
        {"Brunch", std::nullopt},           {"", std::nullopt},
    };
    for (const auto& p : parts) EXPECT_EQ(Brief::chapter(p.heading, weddingParts), p.key) << p.heading;
}

TEST(Brief, HeadingsFileTheLinesThatFollow) {
    const Brief::Context context{{}, weddingParts, {}};
    const auto lines =
        Brief::parse("Rings\nGetting ready:\n- Dress\nBRUNCH\nEggs\n## Evening reception\nCake", context);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].chapter, std::nullopt);
    EXPECT_EQ(lines[1].chapter, "getting-ready");
    // "BRUNCH" is a heading that matches no part, so it ends the previous one; otherwise the eggs
    // would be filed under getting ready.
    EXPECT_EQ(lines[2].chapter, std::nullopt);
    EXPECT_EQ(lines[3].chapter, "reception");
}

TEST(Brief, NamesCompareUnderTheirNormalForm) {
    EXPECT_EQ(Brief::normal("The First Dances"), "first dance");
    EXPECT_EQ(Brief::normal("Bride's entrance"), "bride s entrance");
    // The article is dropped only if something remains, since the name would otherwise be empty.
    EXPECT_EQ(Brief::normal("the"), "the");
    struct Case {
        const char* word;
        const char* singular;
    };
    // A final s isn't enough to make a plural: "glass", "chorus" and "bus" stay as they are, while
    // "parties" needs its y back.
    const Case cases[] = {{"parties", "party"}, {"dresses", "dress"}, {"speeches", "speech"},
                          {"wishes", "wish"},   {"toasts", "toast"},  {"glass", "glass"},
                          {"chorus", "chorus"}, {"bus", "bus"},       {"says", "say"}};
    for (const auto& c : cases) EXPECT_EQ(Brief::singular(c.word), c.singular);

    // The first two lines have the same normal form, so the second is dropped. The third names a
    // person and is therefore a different line.
    const auto lines = Brief::parse("First dance\nThe first dances\nFirst dance with Anna", {{}, {}, {"Anna"}});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].people, std::vector<std::string>{"anna"});
}

TEST(Brief, PeopleBecomeFiltersAndSpeechMakesSpeakers) {
    // Both known names fit the text, and the longer one wins, so "Anna" isn't added as a second
    // person. The name is quoted in the query because it contains a space.
    const auto smith = only("Toast by Anna Smith", {{}, {}, {"Anna", "Anna Smith"}});
    EXPECT_EQ(smith.people, std::vector<std::string>{"anna smith"});
    EXPECT_TRUE(smith.spoken);
    EXPECT_EQ(smith.query, "Toast by speaker:\"anna smith\"");

    // The people come out as anna, ben although the context lists Ben first.
    const auto pair = only("Anna and Ben speech", {{}, {}, {"Ben", "Anna"}});
    EXPECT_EQ(pair.people, (std::vector<std::string>{"anna", "ben"}));
    EXPECT_EQ(pair.query, "speech speaker:anna,ben");
    EXPECT_EQ(pair.policy(), (MomentPolicy{6, MomentPolicy::Pick::best, MomentPolicy::Pick::best, true, true}));

    // The possessive ending, the joining "with" and the exclamation mark all go. Without speech
    // each name becomes a person filter of its own, where speakers share one filter.
    const auto hugs = only("Anna's hugs with Ben!", {{}, {}, {"Ben", "Anna"}});
    EXPECT_FALSE(hugs.spoken);
    EXPECT_EQ(hugs.query, "hugs person:anna person:ben");

    // Speech without a known person can't name a speaker, so the query asks for any speech.
    const auto vows = only("Exchange of vows");
    EXPECT_TRUE(vows.spoken);
    EXPECT_EQ(vows.query, "Exchange of vows speech:yes");

    EXPECT_TRUE(only("Bride says hello").spoken);
    EXPECT_FALSE(only("Bride waves hello").spoken);

    const std::vector<std::string> seven{"Ann", "Ben", "Cy", "Di", "Ed", "Flo", "Gus"};
    const auto many = only("Ann Ben Cy Di Ed Flo Gus toasts", {{}, {}, seven});
    // Two speakers above had a limit of 6; seven raise it to 7, so that there is room for one
    // moment each.
    EXPECT_EQ(many.policy().limit, 7);
    const auto one = only("Ann toasts", {{}, {}, seven});
    EXPECT_FALSE(one.policy().perSpeaker);
    EXPECT_EQ(only("Cake x3").policy().limit, 3);
}

TEST(Brief, RepeatedMomentsFoldIntoTheSheet) {
    // This moment belongs to no template, while the two below come from "wedding"; the difference
    // decides which lines may fold.
    const Moment own{"own/5", "Sparklers with Anna", "sparklers night", "reception", {}, std::nullopt};
    const Moment dance{"wedding/first-dance", "First dance", "couple's first dance", "reception", {}, "wedding"};
    const Moment annaDance{"wedding/anna-dance", "Anna dance", "anna dancing", "reception", {}, "wedding"};
    const Brief::Context context{{own, dance, annaDance}, weddingParts, {"Anna"}};

    const auto lines = Brief::parse("Ceremony:\nFirst dances\nSparklers with Anna\nAnna dance", context);
    ASSERT_EQ(lines.size(), 3u);
    // "First dances" has the moment's normal form, so the line takes over its query and its part,
    // reception, in place of the ceremony heading above it.
    EXPECT_EQ(lines[0].fold, "wedding/first-dance");
    EXPECT_EQ(lines[0].query, dance.query);
    EXPECT_EQ(lines[0].chapter, "reception");
    EXPECT_EQ(lines[1].fold, "own/5");
    EXPECT_EQ(lines[1].people, std::vector<std::string>{"anna"});
    // A line that names a person doesn't fold into a template's moment even when the names agree.
    // It keeps the heading's part and a query with a person filter, whereas the user's own moment
    // did take its line.
    EXPECT_EQ(lines[2].fold, std::nullopt);
    EXPECT_EQ(lines[2].chapter, "ceremony");
    EXPECT_EQ(lines[2].query, "dance person:anna");
}

} // namespace
} // namespace tarnix
