/*
 * Drives a bare CoverageRows, without widgets, through load, toggleAll, nextSelectable and
 * momentsAt, and reads the outcome from its rows and totals. The state holds what is left out, not
 * what is in: a key in the unchecked set keeps its moment out of includedMoments and of the
 * totals. That set and the suggestions last as long as the project id given to load stays the
 * same. Sheets come from the helpers in coverage_sheets.h, where picks are given as lengths in
 * seconds.
 */
#include <gtest/gtest.h>

#include "app/coverage/coverage_rows.h"
#include "coverage_sheets.h"

namespace tarnix {
namespace {

using testing::row;
using testing::sheetOf;
using testing::suggestion;

std::vector<std::string> identities(const CoverageRows& state) {
    std::vector<std::string> shown;
    for (const CoverageRows::Row& each : state.rows) {
        if (const auto* part = std::get_if<CoverageRows::Part>(&each))
            shown.push_back("# " + part->text);
        else
            shown.push_back(*CoverageRows::identity(each));
    }
    return shown;
}

TEST(CoverageRows, RowsFollowThePartsOfTheDayThenTheSuggestedRejectsGroupedByReason) {
    CoverageRows state;
    state.load(sheetOf(1, {row("vows", "Vows", {4}, "ceremony"), row("toast", "Toast", {2}), row("kiss", "Kiss")},
                       {{"ceremony", "Ceremony", {}, {}, 3}}),
               std::vector{suggestion(RejectReason::soft, 7, 1), suggestion(RejectReason::black, 8, 1),
                           suggestion(RejectReason::soft, 9, 1)});
    EXPECT_EQ(identities(state), (std::vector<std::string>{"# Ceremony", "vows", "# Across the day", "toast", "kiss",
                                                           "# Probably not", "suggested/black", "suggested/soft"}));
    // Three suggestions make two rows: black at index 6 with one shot, soft at index 7 with two,
    // although a soft one was given first.
    EXPECT_EQ(std::get<CoverageRows::Suggested>(state.rows[7]).suggestions.size(), 2U);
    EXPECT_EQ(state.rowOf("toast"), 3);
    EXPECT_EQ(state.rowOf("gone"), std::nullopt);
}

TEST(CoverageRows, ANewProjectLeavesItsMissingMomentsOutAndAReloadKeepsWhatTheEditorChose) {
    CoverageRows state;
    state.load(sheetOf(1, {row("vows", "Vows", {4, 2}), row("kiss", "Kiss"), row("toast", "Toast", {3})}),
               std::vector{suggestion(RejectReason::soft, 7, 1)});
    EXPECT_EQ(state.unchecked, (std::set<std::string>{"kiss"}));
    EXPECT_EQ(state.includedMoments(), (std::vector<std::string>{"vows", "toast"})) << "kiss has no picks";
    // Two picks of vows and one of toast make 3; their lengths are 4 + 2 + 3 = 9 seconds.
    EXPECT_EQ(state.totals().selects, 3);
    EXPECT_DOUBLE_EQ(state.totals().seconds, 9);

    state.toggleAll({"toast"});
    // The same project again, without suggestions given: both are kept.
    state.load(sheetOf(1, {row("vows", "Vows", {4, 2}), row("kiss", "Kiss", {1}), row("toast", "Toast", {3})}));
    // Kiss has a pick by now, yet stays out: missing moments are left out on the first load of a
    // project, not on a reload.
    EXPECT_EQ(state.unchecked, (std::set<std::string>{"kiss", "toast"}));
    EXPECT_EQ(state.suggestions.size(), 1U);
    // Just the two picks of vows are left.
    EXPECT_EQ(state.totals().selects, 2);

    // Another project starts afresh.
    state.load(sheetOf(2, {row("vows", "Vows", {4})}));
    EXPECT_TRUE(state.unchecked.empty());
    EXPECT_TRUE(state.suggestions.empty());
}

TEST(CoverageRows, TogglingSeveralMomentsLeavesAllOutOnlyWhenAllWereIn) {
    struct Case {
        std::set<std::string> before;
        std::set<std::string> after;
    };
    // With "a" out and "b" in, one key is out, so both come in. With "c" out, "a" and "b" are both
    // in, so both go out and "c" is untouched.
    const Case cases[] = {
        {{}, {"a", "b"}},
        {{"a"}, {}},
        {{"a", "b"}, {}},
        {{"c"}, {"a", "b", "c"}},
    };
    for (const Case& test : cases) {
        CoverageRows state;
        state.unchecked = test.before;
        state.toggleAll({"a", "b"});
        EXPECT_EQ(state.unchecked, test.after);
    }
}

TEST(CoverageRows, MovingTheSelectionSkipsHeadingsAndStopsAtEitherEnd) {
    CoverageRows state;
    // Rows: heading, vows, heading, toast.
    state.load(sheetOf(1, {row("vows", "Vows", {4}, "ceremony"), row("toast", "Toast", {2})},
                       {{"ceremony", "Ceremony", {}, {}, 1}}));
    struct Case {
        std::optional<int> from;
        int step;
        std::optional<int> to;
    };
    // Without a starting row, a step down enters at row 1 and a step up at row 3, the last. From
    // row 1 upwards there is just the heading, so the answer is none.
    const Case cases[] = {
        {std::nullopt, 1, 1}, {std::nullopt, -1, 3}, {1, 1, 3}, {3, -1, 1}, {3, 1, std::nullopt}, {1, -1, std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(state.nextSelectable(test.from, test.step), test.to)
            << (test.from ? *test.from : -1) << " by " << test.step;
    EXPECT_EQ(state.momentsAt({0, 3, 9}).size(), 1U) << "headings and rows past the end are no moments";
}

} // namespace
} // namespace tarnix
