/*
 * Checks the rules that tell title cards from ordinary shots. CardSigns::letters() reduces text to
 * its letters, and looksLikeCard() weighs text against brightness, faces, subjects, activities,
 * settings, clip length and position. Many cases repeat an input that counts as a card with one
 * value altered, so a changed verdict can be traced to that value.
 */
#include <gtest/gtest.h>

#include "domain/footage/card_signs.h"

namespace tarnix {
namespace {

using Labels = std::vector<std::string>;

TEST(CardSigns, CountsOnlyLetters) {
    EXPECT_EQ(CardSigns::letters("EXIT 12!"), U"EXIT");
    EXPECT_EQ(CardSigns::letters("e\u0301t\u00E9 \u65E5"), U"e\u0301t\u00E9\u65E5");
    // The literal is split because a hex escape swallows all hex digits after it, and a and b are
    // hex digits.
    EXPECT_EQ(CardSigns::letters("\xFF"
                                 "ab"),
              U"ab"); // a broken byte is no letter
}

TEST(CardSigns, LooksLikeCard) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<double> faces;
        std::optional<double> luma;
        Labels subjects;
        Labels activities;
        double length;
        Labels settings;
        bool atEdge;
        bool card;
    };
    // A missing face count acts like a count of 0. Digits and punctuation do not help a text:
    // "EXIT 12 -- 34" has 4 letters and falls short, "Act Three!" has 8 and is enough. With
    // another subject in view, the clip must sit at the edge and last no more than 10 seconds.
    const Case cases[] = {
        {"dark without text", "", std::nullopt, 0.05, {}, {}, 3, {}, false, true},
        {"luma of exactly 0.06", "", std::nullopt, 0.06, {}, {}, 3, {}, false, false},
        {"no faces counted", "", 0.0, 0.05, {}, {}, 3, {}, false, true},
        {"a face", "", 1.0, 0.05, {}, {}, 3, {}, false, false},
        {"an activity", "", std::nullopt, 0.05, {}, {"dancing"}, 3, {}, false, false},
        {"a setting", "", std::nullopt, 0.05, {}, {}, 3, {"beach"}, false, false},
        {"four letters", "EXIT 12 -- 34", std::nullopt, 0.5, {}, {}, 3, {}, false, false},
        {"eight letters", "Act Three!", std::nullopt, 0.5, {}, {}, 3, {}, false, true},
        {"a screen", "Chapter two", std::nullopt, 0.5, {"screen"}, {}, 3, {}, true, false},
        {"other subject at the edge", "Chapter two", std::nullopt, 0.5, {"sign"}, {}, 10.0, {}, true, true},
        {"other subject too long", "Chapter two", std::nullopt, 0.5, {"sign"}, {}, 10.1, {}, true, false},
        {"other subject mid-clip", "Chapter two", std::nullopt, 0.5, {"sign"}, {}, 3, {}, false, false},
        {"screen words match exactly", "Chapter two", std::nullopt, 0.5, {"Screen"}, {}, 3, {}, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            CardSigns::looksLikeCard(c.text, c.faces, c.luma, c.subjects, c.activities, c.length, c.settings, c.atEdge),
            c.card)
            << c.name;
}

} // namespace
} // namespace tarnix
