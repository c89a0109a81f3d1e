#include <gtest/gtest.h>

#include "domain/time/time_range.h"

namespace tarnix {
namespace {

// Ranges that only touch share no time: a turn ending where a shot starts is
// not heard in it.
TEST(TimeRange, OverlapOfTwoRanges) {
    struct Case {
        TimeRange a;
        TimeRange b;
        double overlap;
        bool overlaps;
    };
    const Case cases[] = {
        {{0, 10}, {5, 15}, 5, true},   {{5, 15}, {0, 10}, 5, true},    {{0, 10}, {2, 3}, 1, true},
        {{0, 10}, {10, 12}, 0, false}, {{0, 10}, {12, 20}, -2, false}, {{3, 3}, {0, 10}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.start << "-" << c.a.end << " and " << c.b.start << "-" << c.b.end);
        EXPECT_DOUBLE_EQ(c.a.overlap(c.b), c.overlap);
        EXPECT_EQ(c.a.overlaps(c.b), c.overlaps);
    }
}

TEST(TimeRange, ContainsItsStartButNotItsEnd) {
    const TimeRange range{2, 4};
    EXPECT_TRUE(range.contains(2));
    EXPECT_TRUE(range.contains(3.999));
    EXPECT_FALSE(range.contains(4));
    EXPECT_FALSE(range.contains(1.999));
    EXPECT_FALSE((TimeRange{3, 3}).contains(3));
}

} // namespace
} // namespace tarnix
