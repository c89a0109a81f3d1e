/*
 * Checks how Chapters cuts a timeline into runs, assigns rows of scores to chapters in order, and
 * names the part of the day. Each function is tested on its own with a table; group() and assign()
 * answer with indexes, not with copies of their input.
 */
#include <gtest/gtest.h>

#include "domain/time/chapters.h"

namespace tarnix {
namespace {

using Runs = std::vector<std::vector<std::size_t>>;

TEST(Chapters, GroupBreaksAtLongPausesAndLongRuns) {
    struct Case {
        const char* name;
        std::vector<Chapters::Span> spans;
        Runs expected;
    };
    // The pause counts from the furthest end so far, not from the previous span: within 0..1500,
    // the step from 210 to 1400 is no break. A pause of 600 s holds together.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"a pause of 640 s", {{0, 60}, {500, 560}, {1200, 1260}}, {{0, 1}, {2}}},
        {"a pause of exactly the gap", {{0, 60}, {660, 700}}, {{0, 1}}},
        {"a run longer than the span",
         {{0, 400}, {500, 900}, {1000, 1400}, {1500, 1900}, {2000, 2400}},
         {{0, 1, 2, 3}, {4}}},
        {"spans inside a long one", {{0, 1500}, {100, 110}, {200, 210}, {1400, 1410}}, {{0, 1, 2, 3}}},
        {"input order for equal starts", {{700, 710}, {5, 20}, {5, 10}}, {{1, 2}, {0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Chapters::group(c.spans, Chapters::gap, Chapters::span), c.expected) << c.name;
}

TEST(Chapters, AssignNeverGoesBackAndKeepsTies) {
    struct Case {
        std::vector<std::vector<double>> scores;
        int chapters;
        std::vector<std::size_t> expected;
    };
    // For {0, 0, 5}, {5, 0, 0}, {0, 0, 5} the picks {0, 0, 2} and {2, 2, 2} both total 10, and the
    // earlier chapter wins. Scores missing from a short row count as 0, and columns beyond the
    // chapter count are ignored.
    const Case cases[] = {
        {{}, 3, {}},
        {{{1, 2}}, 0, {}},
        {{{0, 0, 0}, {0, 0, 0}}, 3, {0, 0}},
        {{{0, 0, 5}, {5, 0, 0}, {0, 0, 5}}, 3, {0, 0, 2}},
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 3, {0, 1, 2}},
        {{{0, 0, 1}, {1, 0, 0}, {1, 0, 0}}, 3, {0, 0, 0}},
        {{{3}, {0, 0, 2}}, 3, {0, 2}},
        {{{4, 9}, {7, 1}}, 1, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(Chapters::assign(c.scores, c.chapters), c.expected);
}

TEST(Chapters, TimeOfDayNamesTheHour) {
    struct Case {
        int hour;
        const char* key;
    };
    const Case cases[] = {{4, "night"},    {5, "morning"},  {11, "morning"}, {12, "afternoon"}, {16, "afternoon"},
                          {17, "evening"}, {20, "evening"}, {21, "night"},   {25, "night"},     {-1, "night"}};
    for (const auto& c : cases) EXPECT_EQ(Chapters::timeOfDay(c.hour).first, c.key) << c.hour;
    // The outer parentheses keep the macro from splitting its argument at the comma between the
    // template arguments.
    EXPECT_EQ(Chapters::timeOfDay(13), (std::pair<std::string, std::string>{"afternoon", "Afternoon"}));
}

} // namespace
} // namespace tarnix
