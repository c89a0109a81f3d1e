/*
 * Checks how outcomes of prepared selects are tallied from a list of events. PrepOutcomes::counts
 * follows each range through its events in order, while byDay counts the distinct outcomes of each
 * range per calendar day. The totals are then checked for the number still waiting and for their
 * JSON form.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "domain/editorial/prep_outcome.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::may1;
using testing::utc;

PrepOutcomeEvent event(std::int64_t range, PrepOutcome outcome, double day = 0) {
    // The extra hour places the event inside the day instead of on its midnight border.
    return {range, outcome, Date{may1 + day * 86400 + 3600}};
}

PrepOutcomeCounts countsOf(std::initializer_list<std::pair<PrepOutcome, std::int64_t>> values) {
    PrepOutcomeCounts counts;
    for (const auto& [outcome, count] : values) counts[outcome] = count;
    return counts;
}

TEST(PrepOutcomes, FollowEachMadeSelectToItsLatestOutcome) {
    using enum PrepOutcome;
    struct Case {
        const char* name;
        std::vector<PrepOutcomeEvent> events;
        PrepOutcomeCounts counts;
        std::int64_t waiting;
    };
    // Each made opens a new slot for its range, and a later outcome replaces the one in the newest
    // slot. In "made again" the removal belongs to the first slot, so 2 made less 1 settled leaves
    // 1 waiting. An outcome without a made before it is dropped.
    const Case cases[] = {
        {"nothing", {}, {}, 0},
        {"only the latest counts",
         {event(1, made), event(1, trimmed), event(1, moved)},
         countsOf({{made, 1}, {moved, 1}}),
         0},
        {"never made", {event(1, kept)}, {}, 0},
        {"made again", {event(1, made), event(1, removed), event(1, made)}, countsOf({{made, 2}, {removed, 1}}), 1},
        {"a later outcome goes to the newer slot",
         {event(1, made), event(1, removed), event(1, made), event(1, kept)},
         countsOf({{made, 2}, {removed, 1}, {kept, 1}}),
         0},
    };
    for (const Case& c : cases) {
        const PrepOutcomeCounts counted = PrepOutcomes::counts(c.events);
        EXPECT_EQ(counted, c.counts) << c.name;
        EXPECT_EQ(counted.waiting(), c.waiting) << c.name;
    }
}

TEST(PrepOutcomes, CountEachDistinctOutcomeOncePerDay) {
    using enum PrepOutcome;
    EXPECT_TRUE(PrepOutcomes::byDay({}, utc).empty());
    const auto days = PrepOutcomes::byDay(
        {event(1, kept), event(1, kept), event(1, kept, 1), event(2, made), event(2, made, 1)}, utc);
    // Range 1 is kept twice on the first day but counts once, and counts again on the second.
    // Unlike in counts, no made is needed first.
    const std::map<std::string, PrepOutcomeCounts> expected{
        {"2024-05-01", countsOf({{kept, 1}, {made, 1}})},
        {"2024-05-02", countsOf({{kept, 1}, {made, 1}})},
    };
    EXPECT_EQ(days, expected);
}

TEST(PrepOutcomes, CountsRoundTripThroughJSONAndNeverWaitBelowZero) {
    using enum PrepOutcome;
    const PrepOutcomeCounts counts = countsOf({{made, 3}, {kept, 5}});
    // Three made less five kept would be -2, which is held at 0.
    EXPECT_EQ(counts.waiting(), 0);
    EXPECT_FALSE(counts.isEmpty());
    EXPECT_TRUE(PrepOutcomeCounts{}.isEmpty());
    EXPECT_EQ(prepOutcomeCountsFromJSON(toJSON(counts)), counts);
    nlohmann::json partial = toJSON(counts);
    // Outcomes with a count of zero are written too, and reading needs every one of them, so
    // removing one is an error and not a zero.
    partial.erase("replaced");
    EXPECT_THROW(prepOutcomeCountsFromJSON(partial), DecodingError);
    partial["replaced"] = "1";
    EXPECT_THROW(prepOutcomeCountsFromJSON(partial), DecodingError);
    EXPECT_FALSE(prepOutcomeFromText("Made"));
}

} // namespace
} // namespace tarnix
