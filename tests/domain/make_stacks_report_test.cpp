/*
 * Checks the one-line summary shown for a number of stacks, added selects and selects left alone.
 */
#include <gtest/gtest.h>

#include "domain/reports/make_stacks_report.h"

namespace tarnix {
namespace {

TEST(MakeStacksReport, SummaryCountsStacksSelectsAndTheEditorsOwn) {
    struct Case {
        std::size_t stacks;
        std::int64_t added;
        std::int64_t kept;
        const char* summary;
    };
    // Zero stacks give the fixed text whatever the other counts. One is singular, zero plural, and
    // the last clause appears when the kept count is not zero.
    const Case cases[] = {
        {0, 3, 2, "Nothing to make"},
        {1, 1, 0, "1 stack, 1 select"},
        {2, 0, 0, "2 stacks, 0 selects"},
        {3, 14, 1, "3 stacks, 14 selects; your 1 left alone"},
    };
    for (const Case& c : cases) {
        const std::vector<Stack> stacks(c.stacks);
        EXPECT_EQ(MakeStacksReport::summary(stacks, c.added, c.kept), c.summary);
    }
}

} // namespace
} // namespace tarnix
