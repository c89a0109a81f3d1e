/*
 * Checks how projects are sorted into a "Recent" group and one group per year. Each entry has an
 * id, a filing date and perhaps a date of last opening; the grouping also takes the current
 * project, the present moment and the user's locale and time zone. Passing these in keeps the
 * results independent of the machine's clock and settings.
 */
#include <gtest/gtest.h>

#include <set>

#include "domain/projects/project_groups.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using Entry = ProjectGroups::Entry;
using Group = ProjectGroups::Group;

using testing::day;
using testing::utc;
const Date now{1.8e9}; // 2027-01-15 08:00 UTC

// 1 June of the year, noon UTC.
Date june(int year) {
    const double days = (year - 1970) * 365.0 + ((year - 1969) / 4);
    return Date{(days + 151) * day + 43200};
}

std::vector<ProjectID> ids(std::initializer_list<std::int64_t> raws) {
    std::vector<ProjectID> out;
    for (std::int64_t raw : raws) out.push_back(ProjectID(raw));
    return out;
}

TEST(ProjectGroups, RecentIsSixtyDaysToTheSecond) {
    // Exactly 60 days ago is still recent, and one second more is not. That older project falls in
    // November 2026, hence its year title.
    const Date edge{now.secondsSince1970 - 60 * day};
    const Date older{edge.secondsSince1970 - 1};
    const auto groups = ProjectGroups::group({{ProjectID(1), edge, {}}, {ProjectID(2), older, {}}}, {}, now, utc);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (Group{"Recent", true, ids({1})}));
    EXPECT_EQ(groups[1], (Group{"2026", false, ids({2})}));
    // A current project that is not among the entries does not create a group.
    EXPECT_TRUE(ProjectGroups::group({}, ProjectID(1), now, utc).empty());
}

TEST(ProjectGroups, RecentOrderPutsTheCurrentProjectFirst) {
    const std::vector<Entry> entries{
        {ProjectID(1), june(2023), Date{now.secondsSince1970 - day}}, // old, opened yesterday
        {ProjectID(2), Date{now.secondsSince1970 - 5 * day}, {}},
        {ProjectID(3), june(2020), {}}, // the current project, never opened
        {ProjectID(4), Date{now.secondsSince1970 + 10 * day}, {}}, // filed in the future
        {ProjectID(5), june(2024), Date{now.secondsSince1970 - 90 * day}},
    };
    const auto groups = ProjectGroups::group(entries, ProjectID(3), now, utc);
    ASSERT_EQ(groups.size(), 2u);
    // Opening project 1 yesterday lets it into the group but does not move it up: after the
    // current project, the order follows the filing dates, with the future one first. Project 5
    // was opened 90 days ago, too long to count.
    EXPECT_EQ(groups[0], (Group{"Recent", true, ids({3, 4, 2, 1})}));
    EXPECT_EQ(groups[1], (Group{"2024", false, ids({5})}));
}

TEST(ProjectGroups, YearsNewestFirstWithTiesByLargerId) {
    const std::vector<Entry> entries{
        {ProjectID(4), june(2021), {}},
        {ProjectID(9), june(2021), {}},
        {ProjectID(1), june(2023), {}},
        {ProjectID(7), Date{june(2023).secondsSince1970 + day}, {}},
    };
    const auto groups = ProjectGroups::group(entries, std::nullopt, now, utc);
    ASSERT_EQ(groups.size(), 2u);
    // Project 7 was filed a day after project 1 and so comes before it; 9 and 4 share a date, so
    // the larger id leads.
    EXPECT_EQ(groups[0], (Group{"2023", false, ids({7, 1})}));
    EXPECT_EQ(groups[1], (Group{"2021", false, ids({9, 4})}));

    // Every entry lands in exactly one non-empty group.
    std::multiset<std::int64_t> seen;
    // The multiset keeps repeated ids, so a project listed in two groups would show.
    for (const Group& group : groups) {
        EXPECT_FALSE(group.ids.empty());
        for (ProjectID id : group.ids) seen.insert(id.raw);
    }
    EXPECT_EQ(seen, (std::multiset<std::int64_t>{1, 4, 7, 9}));
}

TEST(ProjectGroups, YearsFollowTheUsersCalendarAndZone) {
    const Date newYearsEveUTC{1704065400}; // 2023-12-31 23:30 UTC
    const std::vector<Entry> entries{{ProjectID(1), newYearsEveUTC, {}}};
    EXPECT_EQ(ProjectGroups::group(entries, {}, now, utc)[0].title, "2023");
    // At 23:30 UTC it is already 08:30 on 1 January in Tokyo, so the same moment belongs to the
    // next year there.
    EXPECT_EQ(ProjectGroups::group(entries, {}, now, {"en_US", "Asia/Tokyo"})[0].title, "2024");
    // The Buddhist calendar runs 543 years ahead: 2023 + 543 = 2566.
    EXPECT_EQ(ProjectGroups::group(entries, {}, now, {"th_TH@calendar=buddhist", "UTC"})[0].title, "2566");
    // A year is written in plain digits, never grouped.
    EXPECT_EQ(ProjectGroups::group(entries, {}, now, {"de_DE", "UTC"})[0].title, "2023");
}

TEST(ProjectGroups, EntryEqualityTellsAbsentFromPresentOpened) {
    const Entry never{ProjectID(1), june(2023), {}};
    Entry opened = never;
    // Date 0 is a real opening date. Comparing or hashing a missing date as zero would make the
    // two entries look the same.
    opened.opened = Date{0};
    EXPECT_NE(never, opened);
    EXPECT_NE(std::hash<Entry>{}(never), std::hash<Entry>{}(opened));
    EXPECT_EQ(never, (Entry{ProjectID(1), june(2023), {}}));
}

} // namespace
} // namespace tarnix
