/*
 * Feeds hand-made usage events and select outcomes through the daily summary and checks the
 * counts, medians and JSON that come out. Events are grouped by calendar day in a given time zone,
 * searches are settled and matched with later adds, and outcomes are tallied by range. The
 * resulting days decide whether a notice is due and fill a report that must survive a round trip
 * through its JSON. Nearly all times are offsets from one fixed midnight, so the day boundaries
 * can be read from the numbers.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "domain/reports/usage_report.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::utc;

// Comparing a tally with this value also checks the outcomes that are not set here, so a stray
// trimmed or replaced count fails the test.
PrepOutcomeCounts counted(std::int64_t made, std::int64_t kept, std::int64_t removed = 0) {
    PrepOutcomeCounts counts;
    counts[PrepOutcome::made] = made;
    counts[PrepOutcome::kept] = kept;
    counts[PrepOutcome::removed] = removed;
    return counts;
}

// 2026-03-07 00:00 UTC.
constexpr double march7 = 1772841600;

// The time is given in seconds after march7, so in UTC an offset of 86400 or more falls on the
// next day.
UsageEvent event(std::string action, double at, double ms = 10, std::optional<std::string> detail = std::nullopt,
                 bool isRepeat = false) {
    return {std::move(action), Date{march7 + at}, ms, std::move(detail), isRepeat};
}

TEST(UsageReportJSON, SortsSnakeCaseKeysAndLeavesAbsentMediansOut) {
    UsageDay quiet{"2026-03-07"};
    UsageDay busy{"2026-03-08"};
    busy.findMs = 1200;
    busy.searchMs = 125.0;
    busy.indexedS = 60;
    UsageReport report{1, "id", "1.0 (3)", "release", "linux", "Debian 12/x86", Footage{}, {quiet, busy}};
    const std::string json = report.json(false);
    EXPECT_EQ(json.find('\n'), std::string::npos);
    EXPECT_NE(json.find("\"os\":\"Debian 12/x86\""), std::string::npos) << "slashes stay unescaped";
    // Each expected piece spans a value and the key after it, which pins the sorted key order as
    // well as the number format: 125.0 is written as 125.
    EXPECT_NE(json.find("\"search_ms\":125,\"searches\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"exports\":0,\"find_ms\":1200,\"found\""), std::string::npos);
    EXPECT_NE(json.find("\"bytes\":0,\"bytes_clips\""), std::string::npos);
    const auto parsed = parseJson(json);
    EXPECT_FALSE(parsed["days"][0].contains("find_ms"));
    EXPECT_FALSE(parsed["days"][0].contains("search_ms"));
    // Indented and compact text must both read back to an equal report, with the absent medians
    // still absent.
    EXPECT_EQ(usageReportFromJSON(parseJson(report.json(true))), report);
    EXPECT_EQ(usageReportFromJSON(parsed), report);
    EXPECT_EQ(UsageReport{}.json(false).find("\"days\":[]") != std::string::npos, true);
}

TEST(UsageReportJSON, DecodesSparseDaysButNotSparseFootage) {
    EXPECT_EQ(usageDayFromJSON(parseJson(R"({"day":"2026-01-02"})")), UsageDay{"2026-01-02"});
    EXPECT_THROW(footageFromJSON(parseJson(R"({"clips":1})")), DecodingError);
    UsageDay day{"d"};
    // The array form is positional: the first of the eight counts is made and the last is
    // replaced. Reordering the outcomes would move counts to other fields.
    day.setPrep({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(day.prepMade, 1);
    EXPECT_EQ(day.prepReplaced, 8);
    EXPECT_EQ(day.prep(), (PrepOutcomeCounts{{1, 2, 3, 4, 5, 6, 7, 8}}));
    UsageReport unwritable;
    unwritable.days.push_back(UsageDay{"x"});
    // JSON has no way to write NaN, so the report throws rather than produce a document with a
    // changed value.
    unwritable.days[0].indexedS = std::nan("");
    EXPECT_THROW(unwritable.json(false), EncodingError);
}

TEST(UsageDayKey, FollowsTheCalendarsZone) {
    // 2026-03-08 23:30 UTC is 00:30 on 9 March in Berlin.
    EXPECT_EQ(Usage::day(Date{1773012600}, UserCalendar{"en_GB", "Europe/Berlin"}), "2026-03-09");
    EXPECT_EQ(Usage::day(Date{1773012600}, utc), "2026-03-08");
    EXPECT_EQ(Usage::day(Date{march7}, utc), "2026-03-07");
}

TEST(UsageDays, SettlesSearchesAndCreditsFinds) {
    struct Case {
        const char* name;
        std::vector<UsageEvent> events;
        std::int64_t searches;
        std::int64_t found;
    };
    // A search is dropped when another follows it within 2.0 s, that limit included, so 0, 1 and 2
    // s leave one search. Events at the same instant are the exception and both count. An add
    // credits the search before it up to 600 s later, once per search. A repeat neither counts nor
    // takes over the credit: the add at 590 s still belongs to the search at 0.
    const Case cases[] = {
        {"2.0 s apart counts the last", {event("search", 0), event("search", 2)}, 1, 0},
        {"2.5 s apart counts both", {event("search", 0), event("search", 2.5)}, 2, 0},
        {"three 1 s apart count the last", {event("search", 0), event("search", 1), event("search", 2)}, 1, 0},
        {"same instant counts both", {event("search", 5), event("search", 5)}, 2, 0},
        {"a repeat is not counted", {event("search", 0), event("search", 100, 10, {}, true)}, 1, 0},
        {"add at 600 s is a find", {event("search", 0), event("add_range", 600)}, 1, 1},
        {"add at 600.5 s is not", {event("search", 0), event("add_range", 600.5)}, 1, 0},
        {"second add is no second find", {event("search", 0), event("add_range", 1), event("add_range", 2)}, 1, 1},
        {"add after a repeat credits the first",
         {event("search", 0), event("search", 30, 10, {}, true), event("add_range", 590)},
         1,
         1},
    };
    for (const Case& c : cases) {
        const auto days = Usage::days(c.events, {}, utc);
        ASSERT_EQ(days.size(), 1u) << c.name;
        EXPECT_EQ(days[0].searches, c.searches) << c.name;
        EXPECT_EQ(days[0].found, c.found) << c.name;
    }
}

TEST(UsageDays, MediansAndIndexedSecondsRoundHalvesAway) {
    struct Case {
        std::vector<double> ms;
        double median;
    };
    // An even number of values takes the mean of the middle two: 20 and 30 give 25, and 1 and 2
    // give 1.5, which rounds to 2. The 10 s spacing keeps the searches from settling into one.
    for (const Case& c : {Case{{10, 30, 20}, 20}, Case{{10, 20, 30, 41}, 25}, Case{{1, 2}, 2}}) {
        std::vector<UsageEvent> events;
        for (std::size_t i = 0; i < c.ms.size(); ++i) events.push_back(event("search", 10.0 * i, c.ms[i]));
        EXPECT_EQ(Usage::days(events, {}, utc)[0].searchMs, c.median);
    }
    // Each add follows its own search, and the last shares its search's instant, which still makes
    // a find, of 0 ms.
    const auto finds = Usage::days({event("search", 0), event("add_range", 0.25), event("search", 100),
                                    event("add_range", 100.75), event("search", 200), event("add_range", 200)},
                                   {}, utc);
    EXPECT_EQ(finds[0].findMs, 250) << "finds of 0, 250 and 750 ms";

    // The total is 12.4 + 12.6 + 5 = 30. The negative duration and the event without a detail add
    // nothing, and just one of the two details holding dur=5 counts.
    const auto indexed =
        Usage::days({event("index_clip", 0, 1, "dur=12.4 frames=3"), event("index_clip", 1, 1, "dur=12.6 lanes=2"),
                     event("index_clip", 2, 1, "dur=-3.0"), event("index_clip", 3, 1, "frames=300 dur=5"),
                     event("index_clip", 4, 1, "dur=abc dur=5"), event("index_clip", 5, 1)},
                    {}, utc);
    EXPECT_EQ(indexed[0].indexedS, 30);
    EXPECT_FALSE(indexed[0].searchMs);
}

TEST(UsageDays, KeepsOnlyDaysWithCountsOrOutcomes) {
    EXPECT_TRUE(Usage::days({}, {}, utc).empty());
    // A repeated search and a stack are real events, yet they fill no count, so their day is left
    // out.
    EXPECT_TRUE(Usage::days({event("search", 0, 5, {}, true), event("create_stack", 1)}, {}, utc).empty());

    // A search at 23:59 and its find at 00:04: the add counts on the second
    // day, the find on the first.
    const auto split = Usage::days({event("search", 86340), event("add_range", 86640)}, {}, utc);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0].found, 1);
    EXPECT_EQ(split[0].findMs, 300000);
    EXPECT_EQ(split[1].adds, 1);
    EXPECT_FALSE(split[1].findMs);

    // The same outcome of one range counts once a day: the two kept events of the first day give
    // 1, and the one a day later counts again.
    const std::vector<PrepOutcomeEvent> outcomes{{7, PrepOutcome::made, Date{march7}},
                                                 {7, PrepOutcome::kept, Date{march7 + 1}},
                                                 {7, PrepOutcome::kept, Date{march7 + 2}},
                                                 {7, PrepOutcome::kept, Date{march7 + 86400}}};
    const auto prepared = Usage::days({}, outcomes, utc);
    ASSERT_EQ(prepared.size(), 2u);
    EXPECT_EQ(prepared[0].prep(), counted(1, 1));
    EXPECT_EQ(prepared[1].prepKept, 1);
    EXPECT_FALSE(prepared[0].searchMs);
}

// One find is enough by itself; without a find it takes three days with searches, and two are too
// few.
TEST(UsageNotice, IsDueAfterAFindOrThreeSearchDays) {
    auto searchDay = [](const char* key) {
        UsageDay day{key};
        day.searches = 1;
        return day;
    };
    UsageDay found{"a"};
    found.found = 1;
    EXPECT_TRUE(Usage::noticeDue({found}));
    EXPECT_TRUE(Usage::noticeDue({searchDay("a"), searchDay("b"), searchDay("c")}));
    EXPECT_FALSE(Usage::noticeDue({searchDay("a"), searchDay("b")}));
    EXPECT_FALSE(Usage::noticeDue({}));
}

TEST(PrepOutcomeTally, FollowsEachMadeSelectToItsLatestOutcome) {
    const Date at{march7};
    // Range 1 is made twice, which gives two selects. The first goes from trimmed to kept and
    // counts as kept, the second as removed, so the earlier result is not overwritten. With range
    // 2 that makes three made, one kept, one removed and one waiting.
    const std::vector<PrepOutcomeEvent> events{
        {1, PrepOutcome::made, at},    {1, PrepOutcome::trimmed, at}, {1, PrepOutcome::kept, at},
        {2, PrepOutcome::made, at},    {3, PrepOutcome::kept, at},    {1, PrepOutcome::made, at},
        {1, PrepOutcome::removed, at},
    };
    const PrepOutcomeCounts counts = PrepOutcomes::counts(events);
    EXPECT_EQ(counts, counted(3, 1, 1));
    EXPECT_EQ(counts.waiting(), 1);
    // More kept than made would give a negative number, so waiting stops at 0.
    EXPECT_EQ(counted(3, 5).waiting(), 0);
    EXPECT_EQ(PrepOutcomes::byDay(events, utc).at("2026-03-07")[PrepOutcome::kept], 2)
        << "range 3 was never made but counts";
}

} // namespace
} // namespace tarnix
