/*
 * Checks how a moment's member shots become a coverage row: shots alike and close in time are
 * takes of one setup, one take stands for each setup, and the limit bounds the picks. Small
 * indexes are built by hand, with angles between vectors setting the likeness and seconds setting
 * the recording time. The later tests take the helpers one at a time: the window around a
 * keyframe, the range of a spoken line and the main voice of a span.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/coverage/coverage_picks.h"
#include "picked_shots.h"
#include "support/search_entries.h"

namespace tarnix {
namespace {

using testing::atAngle;
using testing::indexOf;
using testing::shotEntry;

constexpr double recordingDay = 1.7e9; // seconds since 1970
// Two unit vectors this far apart have a likeness of 0.97.
const double takeAngle = std::acos(0.97);

// Shot n on clip n, recorded `at` seconds into the day, looking `angle`.
IndexEntry take(std::int64_t shot, double at, double angle, double seconds = 10,
                std::optional<double> sharpness = std::nullopt) {
    IndexEntry entry = shotEntry(shot, shot, {0, seconds}, atAngle(angle), Date{recordingDay + at});
    // Without a sharpness the entry has no such value at all, which is a different case from a
    // sharpness of 0.
    if (sharpness) entry.numeric["sharpness"] = *sharpness;
    return entry;
}

Moment momentOf(std::int64_t limit) {
    Moment moment;
    moment.key = "found/1";
    moment.name = "Dress";
    moment.query = "dress";
    moment.pack = "found";
    moment.policy.limit = limit;
    return moment;
}

// Members are positions in the index, counted from 0, not shot numbers: shot 1 is member 0.
std::vector<std::size_t> allOf(const SearchIndex& index) {
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < index.size(); ++i) members.push_back(i);
    return members;
}

using testing::pickedShots;

TEST(CoveragePicksTest, AFoundGroupPicksOneShotASetupAndCountsEverySetup) {
    // Two takes of one setup, three of another at right angles to it.
    const SearchIndex index = indexOf(
        {take(1, 0, 0), take(2, 30, takeAngle), take(3, 60, M_PI / 2), take(4, 90, M_PI / 2), take(5, 120, M_PI / 2)});
    CoverageOptions options;
    // Without edge options the pick is a plain window, here the first 8 of the shot's 10 seconds.
    options.edges.reset();
    const MomentCoverage row = coveragePicks(index, momentOf(6), allOf(index), options);
    EXPECT_EQ(pickedShots(row), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(row.shots, 5);
    EXPECT_EQ(row.setups, 2);
    EXPECT_EQ(row.takes, 4);
    EXPECT_EQ(row.angles, 1);
    EXPECT_EQ(row.seconds, 50);
    EXPECT_EQ(row.mark, MomentCoverage::Mark::found);
    EXPECT_FALSE(row.speakers);
    EXPECT_EQ(row.picks[0].range, (TimeRange{0, 8}));
    EXPECT_TRUE(row.picks[0].why.starts_with("Dress \u00b7 "));
    EXPECT_TRUE(row.picks[0].why.ends_with(" \u00b7 clip1.mov"));

    // A setup past the limit is no pick but still a setup; its takes, having
    // no pick to be compared with, count as setups too.
    const MomentCoverage one = coveragePicks(index, momentOf(1), allOf(index), options);
    // Shot 2 is a take of the picked shot 1, while shots 3, 4 and 5 count one each: 1 + 3 = 4.
    EXPECT_EQ(pickedShots(one), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(one.setups, 4);
}

TEST(CoveragePicksTest, TheTakeThatStandsForASetupIsTheLongerThenTheSharperOne) {
    struct Case {
        const char* name;
        std::vector<IndexEntry> members;
        std::int64_t picked;
    };
    // A take of 3 s loses to one of 10 s even at sharpness 9 against 1. At 8 s against 10 s the
    // lengths are near enough for sharpness to decide. An equal sharpness leaves the first take,
    // and an unmeasured take loses to a measured one.
    for (const Case& c : std::vector<Case>{
             {"stopped short first", {take(1, 0, 0, 3, 9), take(2, 30, takeAngle, 10, 1)}, 2},
             {"stopped short second", {take(1, 0, 0, 10, 1), take(2, 30, takeAngle, 3, 9)}, 1},
             {"sharper second", {take(1, 0, 0, 10, 1), take(2, 30, takeAngle, 8, 2)}, 2},
             {"sharper first", {take(1, 0, 0, 10, 2), take(2, 30, takeAngle, 8, 1)}, 1},
             {"equally sharp", {take(1, 0, 0, 10, 1), take(2, 30, takeAngle, 8, 1)}, 1},
             {"first unmeasured", {take(1, 0, 0, 10), take(2, 30, takeAngle, 8, 0.5)}, 2},
         }) {
        const SearchIndex index = indexOf(c.members);
        const MomentCoverage row = coveragePicks(index, momentOf(6), allOf(index), {});
        EXPECT_EQ(pickedShots(row), std::vector<std::int64_t>{c.picked}) << c.name;
        // Without this a wrong split into two setups could go unnoticed as a matter of picks
        // alone.
        EXPECT_EQ(row.setups, 1) << c.name;
    }

    // Undated clips are never takes of each other, however alike.
    std::vector<IndexEntry> undated{shotEntry(1, 1, {0, 10}, atAngle(0)), shotEntry(2, 2, {0, 10}, atAngle(0))};
    const SearchIndex index = indexOf(undated);
    EXPECT_EQ(coveragePicks(index, momentOf(6), allOf(index), {}).setups, 2);
}

TEST(CoveragePicksTest, AFoundGroupIsFiledUnderThePartOfTheDayOfFourFifthsOfItsMembers) {
    // Footage of fifteen days or more is filed by month; the first ten
    // shots are the members, the rest only spread the days.
    const auto dated = [](std::int64_t n, int month) {
        const double start = month == 3 ? 1709294400 : 1714564800; // 1 March, 1 May 2024, noon
        return shotEntry(n, n, {0, 10}, atAngle(0), Date{start + 86400.0 * static_cast<double>(n)});
    };
    for (const auto& [march, chapter] :
         std::vector<std::pair<int, std::optional<std::string>>>{{8, "2024-03"}, {7, std::nullopt}}) {
        // The members are ten shots, the first 8 or 7 from March and the rest from May; six more
        // March shots follow that are not members.
        std::vector<IndexEntry> entries;
        for (std::int64_t n = 1; n <= 10; ++n) entries.push_back(dated(n, n <= march ? 3 : 5));
        for (std::int64_t n = 11; n <= 16; ++n) entries.push_back(dated(n, 3));
        const SearchIndex index = indexOf(entries);
        const std::vector<std::size_t> members{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        // Eight of ten is exactly four fifths and is enough; seven is not. In that second case 13
        // of all 16 shots are from March, more than four fifths, so the missing chapter also shows
        // that only members are counted.
        EXPECT_EQ(coveragePicks(index, momentOf(6), members, {}).chapter, chapter) << march;
    }
}

TEST(CoveragePicksTest, AKeyframeWindowIsPlacedAsTheKeyframeDividesTheShot) {
    struct Case {
        TimeRange shot;
        double keyframe;
        TimeRange window;
    };
    // The keyframe keeps its share of the window: at 5 in a shot of 20 s it stands a quarter of
    // the way in, so the window of 8 s starts at 5 − 2 = 3. A shorter shot is taken whole, a
    // keyframe outside the shot gives the window at the nearer end, and an empty shot gives an
    // empty window.
    for (const Case& c : std::vector<Case>{
             {{0, 20}, 5, {3, 11}},
             {{0, 4}, 1, {0, 4}},
             {{10, 30}, 2, {10, 18}},
             {{10, 30}, 40, {22, 30}},
             {{5, 5}, 5, {5, 5}},
         }) {
        Shot shot;
        shot.range = c.shot;
        shot.keyframe = c.keyframe;
        EXPECT_EQ(keyframeWindow(shot, 8), c.window) << c.shot.start << ".." << c.shot.end << " @" << c.keyframe;
    }
}

TEST(CoveragePicksTest, ASpokenPickTakesTheLineSaidAtTheHitElseTheFirstInItsSpan) {
    IndexInputs inputs;
    inputs.entries = {shotEntry(1, 1, {0, 30})};
    // Listed against their order in time, so that "first" in the cases below means the earlier
    // line, not the one given first.
    inputs.segments = {{ClipID{1}, {12, 16}, "second line", {}}, {ClipID{1}, {0.05, 4}, "first line", {}}};
    const SearchIndex index = SearchIndex::build(std::move(inputs));
    const Clip& clip = index.entry(0).clip;
    struct Case {
        double hit;
        TimeRange span;
        std::optional<TimeRange> said;
    };
    // A line is widened by 0.1 s before and 0.15 s after: 12 to 16 becomes 11.9 to 16.15. The
    // start stops at 0, as for the line beginning at 0.05.
    for (const Case& c : std::vector<Case>{
             {13, {10, 20}, TimeRange{11.9, 16.15}},
             {8, {2, 14}, TimeRange{0, 4.15}}, // between lines: the first overlapping the span
             {8, {5, 11}, std::nullopt}, // no line overlaps the span
         }) {
        const std::optional<TimeRange> said =
            utteranceRange(index, clip, std::nullopt, c.hit, c.span.start, c.span.end);
        ASSERT_EQ(said.has_value(), c.said.has_value()) << c.hit;
        if (said) {
            EXPECT_NEAR(said->start, c.said->start, 1e-9) << c.hit;
            EXPECT_NEAR(said->end, c.said->end, 1e-9) << c.hit;
        }
    }
    // With edge options the line is padded without reaching its neighbours.
    const auto padded = utteranceRange(index, clip, SelectEdges::Options{}, 13, 10, 20);
    ASSERT_TRUE(padded);
    // The default handle of 0.5 s on both sides: 12 − 0.5 and 16 + 0.5.
    EXPECT_EQ(*padded, (TimeRange{11.5, 16.5}));
    EXPECT_FALSE(utteranceRange(index, shotEntry(2, 2, {0, 30}).clip, std::nullopt, 13, 10, 20));
}

TEST(CoveragePicksTest, TheMainVoiceIsTheOneHeardLongestTheSmallerKeyOnATie) {
    const auto turn = [](double start, double end, const std::string& key) {
        VoicedTurn voiced;
        voiced.turn.clipID = ClipID{1};
        voiced.turn.range = {start, end};
        voiced.voice.key = key;
        return voiced;
    };
    const ProjectVoices voices{{ClipID{1}, {turn(0, 3, "ben"), turn(3, 6, "anna"), turn(8, 10, "ben")}}};
    // Both are heard for 3 s here, so the smaller key wins, although ben speaks first.
    EXPECT_EQ(mainVoice(ClipID{1}, voices, 0, 6)->key, "anna");
    // Turns of one voice are added up: ben has 3 + 2 = 5 s against anna's 3.
    EXPECT_EQ(mainVoice(ClipID{1}, voices, 0, 10)->key, "ben");
    // The neighbouring turns end at 6 and begin at 8; touching the span is not being heard in it.
    EXPECT_FALSE(mainVoice(ClipID{1}, voices, 6, 8));
    EXPECT_FALSE(mainVoice(ClipID{2}, voices, 0, 10));
}

} // namespace
} // namespace tarnix
