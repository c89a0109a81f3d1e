/*
 * Feeds a LaneTuner with made-up times and footage, so nothing sleeps and each rate is exact. The
 * first sample opens a window; once enough footage and time are in, record() notes the rate for
 * the current lane count, raises the generation and answers true. The tuner goes from two lanes to
 * four, then to six or one, and settles on the fastest. The last test covers rateOf, which works
 * out a rate from stored timing rows.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/indexing/lane_tuner.h"
#include "store/usage.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

const LaneTuner::Instant t0{};

// One measuring window of 100 seconds at the rate, on the current lanes.
bool measure(LaneTuner& tuner, double rate, LaneTuner::Instant& clock) {
    // The opening sample's footage is not counted, so zero is passed and the whole amount comes
    // with the closing one.
    tuner.record(tuner.generation, clock, 0);
    clock += 100s;
    return tuner.record(tuner.generation, clock, rate * 100);
}

TEST(LaneTuner, AWindowNeedsNinetySecondsOfFootageAndMoreThanASecond) {
    LaneTuner tuner;
    EXPECT_FALSE(tuner.record(0, t0, 500)); // only opens the window
    EXPECT_FALSE(tuner.record(0, t0 + 10s, 89));
    EXPECT_FALSE(tuner.record(0, t0 + 1s, 1)); // 90 s, but not past one second
    EXPECT_EQ(tuner.lanes, 2);
    // The window now spans 10 s and holds 89 + 1 + 0 = 90 seconds of footage, which gives the 9.0
    // noted for two lanes.
    EXPECT_TRUE(tuner.record(0, t0 + 10s, 0));
    EXPECT_EQ(tuner.lanes, 4);
    EXPECT_EQ(tuner.generation, 1);
    EXPECT_EQ(tuner.measured, (std::map<std::int64_t, double>{{2, 9.0}}));

    // A lane of the old count finishing later is not counted; the first
    // sample of the new count only opens the window.
    EXPECT_FALSE(tuner.record(0, t0 + 11s, 50));
    EXPECT_FALSE(tuner.since);
    EXPECT_FALSE(tuner.record(1, t0 + 12s, 500));
    EXPECT_EQ(tuner.since, t0 + 12s);
    EXPECT_EQ(tuner.footage, 0);
}

TEST(LaneTuner, FourLanesLeadToSixOrOneAndTheBestCountSettles) {
    struct Case {
        const char* name;
        std::vector<double> rates; // 2 lanes, 4 lanes, then the count tried next
        std::int64_t third;
        std::int64_t settled;
    };
    // Exactly a tenth faster, 11.0 against 10.0, is enough to try six lanes; 10.9 leads to one.
    // The third count is kept only if it beats both others.
    const Case cases[] = {
        {"a tenth faster on four", {10.0, 11.0, 10.5}, 6, 4},
        {"just short of a tenth", {10.0, 10.9, 7.0}, 1, 4},
        {"six wins", {10.0, 12.0, 13.0}, 6, 6},
        {"one wins", {10.0, 9.0, 12.0}, 1, 1},
    };
    for (const Case& c : cases) {
        LaneTuner tuner;
        LaneTuner::Instant clock = t0;
        EXPECT_TRUE(measure(tuner, c.rates[0], clock)) << c.name;
        EXPECT_TRUE(measure(tuner, c.rates[1], clock)) << c.name;
        EXPECT_EQ(tuner.lanes, c.third) << c.name;
        EXPECT_FALSE(tuner.settled) << c.name;
        EXPECT_TRUE(measure(tuner, c.rates[2], clock)) << c.name;
        EXPECT_TRUE(tuner.settled) << c.name;
        EXPECT_EQ(tuner.lanes, c.settled) << c.name;
        // Each of the three windows raises the generation, the settling one too. After that even a
        // rate of 50 changes nothing.
        EXPECT_EQ(tuner.generation, 3) << c.name;
        EXPECT_FALSE(measure(tuner, 50, clock)) << c.name;
    }
}

TEST(LaneTuner, RatesOfTimingRowsCountOnlyRowsNamingTheirFootage) {
    struct Case {
        const char* name;
        std::vector<RecentTiming> rows;
        std::optional<double> rate;
    };
    // Footage and time are summed before dividing: 12.5 + 37.5 over 1 s + 1.5 s is 20, not the
    // mean of the two rows' rates. A skipped row's time is left out too, or the 9000 ms rows would
    // pull 10.0 down.
    const Case cases[] = {
        {"footage and lanes", {{1000, "dur=12.5 lanes=2"}, {1500, "dur=37.5 lanes=4"}}, 20.0},
        {"half a second of wall time", {{500, "dur=10 lanes=2"}}, std::nullopt},
        {"rows without footage skipped",
         {{1000, "dur=10"}, {9000, std::nullopt}, {9000, "lanes=2"}, {9000, "dur=x"}, {9000, "dur=1.2.3"}},
         10.0},
        {"the first dur counts", {{2000, "clips=3 dur=8 dur=100"}}, 4.0},
        {"no rows", {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(rateOf(c.rows), c.rate) << c.name;
}

} // namespace
} // namespace tarnix
