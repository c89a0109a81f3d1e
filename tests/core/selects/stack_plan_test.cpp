/*
 * Covers how the rows of a coverage sheet become stacks, and in what order the shots inside a
 * stack are laid out. Planning groups rows by part of the day, candidate listing flattens one
 * planned stack into shots without repeats, and a clock built from the index and the clip syncs
 * sorts those candidates by recording time. The final test maps an outdated key of a found moment
 * to the row that now holds its shot.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/selects/stack_plan.h"
#include "support/search_entries.h"

namespace tarnix {
namespace {

using testing::indexOf;
using testing::shotEntry;

// The key doubles as the moment's name. A chapter of nullopt means the row belongs to no part of
// the day.
MomentCoverage row(const std::string& key, std::optional<std::string> chapter, std::vector<MomentPick> picks = {}) {
    MomentCoverage row;
    row.moment.key = key;
    row.moment.name = key;
    row.chapter = std::move(chapter);
    row.picks = std::move(picks);
    return row;
}

// The picked range is one second long from the given start, measured in the clip's own time, so a
// start identifies which pick survived.
MomentPick pickOf(const IndexEntry& entry, double start) {
    return MomentPick{entry.shot, entry.clip, TimeRange{start, start + 1}, "why"};
}

std::vector<std::string> keysOf(const std::vector<MomentCoverage>& rows) {
    std::vector<std::string> keys;
    for (const MomentCoverage& row : rows) keys.push_back(row.moment.key);
    return keys;
}

TEST(StackPlan, PartsOfTheDayInSheetOrderThenSelectsForTheRest) {
    const std::vector<Chapter> chapters{
        {"morning", "Morning", {}, {}, 0}, {"noon", "Noon", {}, {}, 0}, {"evening", "Evening", {}, {}, 0}};
    // r2 has no chapter and r3 names one that is not in the list; both must end up in the closing
    // "selects" stack rather than vanish.
    const std::vector<MomentCoverage> rows{row("r1", "morning"), row("r2", std::nullopt), row("r3", "night"),
                                           row("r4", "evening"), row("r5", "morning")};
    const std::vector<PlannedStack> plan = planStacks(chapters, rows);
    ASSERT_EQ(plan.size(), 4u);
    // "noon" has no rows yet keeps its place, so the plan has one stack for each chapter plus the
    // closing one.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
        {"morning", {"r1", "r5"}}, {"noon", {}}, {"evening", {"r4"}}, {"selects", {"r2", "r3"}}};
    for (std::size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].key, expected[i].first);
        EXPECT_EQ(keysOf(plan[i].rows), expected[i].second) << plan[i].key;
    }
    EXPECT_EQ(plan[1].name, "Noon");
    EXPECT_EQ(plan[3].name, "Selects");
    // With no chapters at all, only the closing stack is left.
    EXPECT_EQ(planStacks({}, rows).size(), 1u);
}

// Shot b is picked by two rows of the morning, from 5 and from 6. The earlier row wins, so the
// candidate carries "first" and starts at 5.
TEST(StackPlan, EachShotIsOneCandidateOfAStackWithItsFirstRowsMoment) {
    const IndexEntry a = shotEntry(1, 1, {0, 5});
    const IndexEntry b = shotEntry(1, 2, {5, 10});
    const IndexEntry c = shotEntry(1, 3, {10, 15});
    const std::vector<PlannedStack> plan =
        planStacks({{"morning", "Morning", {}, {}, 0}, {"evening", "Evening", {}, {}, 0}},
                   {row("first", "morning", {pickOf(a, 0), pickOf(b, 5)}),
                    row("second", "morning", {pickOf(b, 6), pickOf(c, 10)}), row("later", "evening", {pickOf(a, 1)})});
    const std::vector<StackCandidate> morning = stackCandidates(plan[0]);
    ASSERT_EQ(morning.size(), 3u);
    EXPECT_EQ(morning[1].pick.shot.id, b.shot.id);
    EXPECT_EQ(morning[1].moment.key, "first");
    EXPECT_EQ(morning[1].pick.range.start, 5);
    EXPECT_EQ(morning[2].moment.key, "second");
    // Repeats are dropped within a stack only: shot a is already in the morning and still appears
    // here.
    const std::vector<StackCandidate> evening = stackCandidates(plan[1]);
    ASSERT_EQ(evening.size(), 1u);
    EXPECT_EQ(evening[0].moment.key, "later");
    EXPECT_TRUE(stackCandidates(plan[2]).empty());
}

// Clips 1 (dated, reference of its group) and 2 (undated, 30 s later on
// the group's clock); 3 dated alone; 4 and 5 an undated group; 6 undated
// alone; 7 an undated reference whose member 8 is dated.
struct RecordedOrder : ::testing::Test {
    static Date at(double seconds) { return Date{seconds}; }

    // The last entry shares clip 3 with shot 13 but has the smaller id 9, which the sort test
    // needs for a tie.
    std::vector<IndexEntry> entries{
        shotEntry(1, 11, {0, 10}, testing::vectorOf({}), at(1000)),
        shotEntry(2, 12, {0, 10}),
        shotEntry(3, 13, {0, 30}, testing::vectorOf({}), at(1010)),
        shotEntry(4, 14, {0, 30}),
        shotEntry(5, 15, {0, 30}),
        shotEntry(6, 16, {0, 30}),
        shotEntry(7, 17, {0, 30}),
        shotEntry(8, 18, {0, 30}, testing::vectorOf({}), at(2000)),
        shotEntry(3, 9, {0, 30}, testing::vectorOf({}), at(1010)),
    };
    // The third value is where the clip's start lies on its reference's clock, in seconds. Clip 5
    // at -20 began 20 s before clip 4, so 25 s into clip 5 is 5 on the group's clock.
    std::unordered_map<ClipID, ClipSync> syncs{
        {ClipID(1), ClipSync::reference(ClipID(1))}, {ClipID(2), ClipSync{ClipID(2), ClipID(1), 30, 1, 1, {}, {}}},
        {ClipID(4), ClipSync::reference(ClipID(4))}, {ClipID(5), ClipSync{ClipID(5), ClipID(4), -20, 1, 1, {}, {}}},
        {ClipID(7), ClipSync::reference(ClipID(7))}, {ClipID(8), ClipSync{ClipID(8), ClipID(7), 10, 1, 1, {}, {}}},
    };
    // Members are initialized in the order they are declared, so the clock must stay below the
    // entries and syncs it is built from.
    RecordedClock clock{indexOf(entries), ProjectID(1), syncs};

    // The first argument is a position in entries, not a clip or shot number: candidate(6, 5) is
    // shot 17 of clip 7, five seconds in.
    StackCandidate candidate(std::size_t entry, double start, const std::string& moment = "m") {
        StackCandidate made{pickOf(entries[entry], start), {}};
        made.moment.key = moment;
        return made;
    }

    static std::vector<std::int64_t> shotsOf(const std::vector<StackCandidate>& candidates) {
        std::vector<std::int64_t> shots;
        for (const StackCandidate& candidate : candidates) shots.push_back(candidate.pick.shot.id.raw);
        return shots;
    }
};

TEST_F(RecordedOrder, PickTimesFollowTheGroupsClockElseTheClipsDate) {
    struct Case {
        const char* name;
        std::size_t entry;
        double start;
        std::optional<double> time;
    };
    // The undated member gets 1000 + 30 + 0 = 1030 from its reference's date. It works the other
    // way too: clip 8 is dated 2000 and starts 10 s into clip 7's clock, so clip 7 began at 1990
    // and 5 s into it is 1995. A group without any date has no pick time.
    const Case cases[] = {
        {"dated reference", 0, 5, 1005},           {"undated member of a dated group", 1, 0, 1030},
        {"dated, unsynced", 2, 4, 1014},           {"undated group", 3, 10, std::nullopt},
        {"undated, unsynced", 5, 0, std::nullopt}, {"undated reference of a dated member", 6, 5, 1995},
    };
    for (const Case& c : cases) EXPECT_EQ(clock.pickTime(pickOf(entries[c.entry], c.start)), c.time) << c.name;
}

TEST_F(RecordedOrder, DatedFirstThenUndatedGroupsOnTheirClockThenByPath) {
    PlannedStack part{"morning", "Morning", {}};
    std::vector<StackCandidate> candidates{
        candidate(5, 0), // undated alone
        candidate(3, 10), // 10 on the undated group's clock
        candidate(6, 5), // 1995
        candidate(1, 0), // 1030
        candidate(8, 20), // 1030 too, of a smaller shot id
        candidate(4, 25), // 5 on the undated group's clock
        candidate(2, 0), // 1010
        candidate(0, 5), // 1005
    };
    clock.sort(candidates, part);
    // Dated picks run 1005, 1010, 1030, 1030, 1995, with shot 9 before 12 on the tie. Then come
    // shots 15 and 14 at 5 and 10 on their group's clock, and shot 16, which has no clock to
    // share, is last.
    EXPECT_EQ(shotsOf(candidates), (std::vector<std::int64_t>{11, 13, 9, 12, 17, 15, 14, 16}));
}

TEST_F(RecordedOrder, TheSelectsStackGoesMomentByMomentInSheetOrder) {
    // The order of these rows ranks the moments, so everything picked for "first" precedes
    // "second" even though shot 17 at 1995 was recorded after shots 13 and 12.
    PlannedStack rest{"selects", "Selects", {row("first", std::nullopt), row("second", std::nullopt)}};
    std::vector<StackCandidate> candidates{candidate(2, 0, "second"), candidate(6, 5, "first"),
                                           candidate(0, 5, "first"), candidate(1, 0, "second")};
    clock.sort(candidates, rest);
    EXPECT_EQ(shotsOf(candidates), (std::vector<std::int64_t>{11, 17, 13, 12}));
    // A part of the day is pure shooting order, whatever the moments.
    PlannedStack part{"morning", "Morning", rest.rows};
    clock.sort(candidates, part);
    EXPECT_EQ(shotsOf(candidates), (std::vector<std::int64_t>{11, 13, 12, 17}));
}

TEST(StackPlan, AStaleFoundKeyFollowsItsShotIntoItsCurrentGroup) {
    const SearchIndex index =
        indexOf({shotEntry(1, 10, {0, 5}), shotEntry(1, 11, {5, 10}), shotEntry(1, 12, {10, 15})});
    Coverage sheet;
    // A found key carries a shot id after the slash, while the group members below are positions
    // in the index. Positions 0, 1 and 2 hold shots 10, 11 and 12.
    sheet.rows = {row("found/10", std::nullopt), row("found/11", std::nullopt)};
    std::vector<FoundMoment> groups(2);
    groups[0].moment.key = "found/10";
    groups[0].group.members = {0, 7}; // 7 is past the index and names no shot
    groups[1].moment.key = "found/11";
    groups[1].group.members = {1, 2};
    const std::pair<std::string, std::string> cases[] = {
        {"found/12", "found/11"}, // its shot moved into the second group
        {"found/10", "found/10"}, // a row's own key
        {"found/99", "found/99"}, // no group holds the shot
        {"found/x", "found/x"},   {"pack/rings", "pack/rings"},
    };
    // For "found/12" the shot is at position 2, which the second group holds, so that group's key
    // is returned. A key that cannot be resolved comes back unchanged.
    for (const auto& [key, resolved] : cases) EXPECT_EQ(resolveFoundKey(key, sheet, groups, index), resolved) << key;
}

} // namespace
} // namespace tarnix
