#include <gtest/gtest.h>

#include "domain/shot_list.h"

namespace tarnix {
namespace {

using Parts = std::vector<std::pair<std::string, std::string>>;
using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

ShotList::Line row(std::string name, std::optional<std::string> shown, std::int64_t limit = 6) {
    return {name, name, name, std::move(shown), limit, true};
}

TEST(ShotList, ArrangesRowsUnderTheirParts) {
    const Parts parts{{"ceremony", "Ceremony"}, {"reception", "Reception"}};
    struct Case {
        const char* name;
        std::vector<ShotList::Line> lines;
        const char* text;
    };
    const Case cases[] = {
        {"empty sheet", {}, ""},
        {"outside every part", {row("Arrivals", std::nullopt), row("Cake", std::nullopt, 1)}, "- Arrivals\n- Cake x1"},
        {"parts and a row outside",
         {row("Arrivals", std::nullopt), row("Vows", "ceremony"), row("Rings", "ceremony", 2),
          row("First dance", "reception")},
         "- Arrivals\n\nCeremony:\n- Vows\n- Rings x2\n\nReception:\n- First dance"},
        {"a part without a name", {row("Toasts", "late")}, "late:\n- Toasts"},
        {"a part shown twice",
         {row("Vows", "ceremony"), row("Cake", std::nullopt, 3), row("Rings", "ceremony")},
         "Ceremony:\n- Vows\n- Cake x3\n\nCeremony:\n- Rings"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShotList::arrange(c.lines, parts), c.text) << c.name;
}

TEST(ShotList, AlignsALongestCommonRun) {
    struct Case {
        std::vector<std::string> a;
        std::vector<std::string> b;
        Pairs pairs;
    };
    const Case cases[] = {
        {{}, {"x"}, {}},
        {{"a", "b", "c"}, {"a", "b", "c"}, {{0, 0}, {1, 1}, {2, 2}}},
        {{"a", "b", "c"}, {"a", "c"}, {{0, 0}, {2, 1}}},
        {{"a", "c"}, {"a", "new", "c"}, {{0, 0}, {1, 2}}},
        {{"a", "b"}, {"b", "a"}, {{1, 0}}}, // a tie steps in a first
        {{"x", "y"}, {"z"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ShotList::align(c.a, c.b), c.pairs);
}

} // namespace
} // namespace tarnix
