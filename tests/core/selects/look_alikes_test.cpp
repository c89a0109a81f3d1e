/*
 * Checks how shots that look alike are folded into set-ups, and how a found group is shown with
 * one hit for each set-up. The first tests build an index by hand and call setups, takeTraits and
 * lookAlikeGroup on positions in it, where a position is the place of the entry in the input and
 * not an id. The last test runs the whole command on a stored project and also checks that its
 * steps are timed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/selects/look_alikes.h"
#include "store/shot_text.h"
#include "store/usage.h"
#include "support/search_entries.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

using testing::atAngle;
using testing::indexOf;
using testing::shotEntry;

constexpr double ten = 1714557600; // 2024-05-01 10:00 UTC

// A shot of its own clip recorded `at` seconds after ten (undated without).
IndexEntry take(std::int64_t clip, std::optional<double> at, double angle) {
    // Shot ids are ten times the clip id. The range starts at 2 s, so the shot's own time is 2 s
    // after its clip's.
    return shotEntry(clip, clip * 10, {2, 6}, atAngle(angle), at ? std::optional<Date>(Date{ten + *at}) : std::nullopt);
}

using Setups = std::vector<std::vector<std::size_t>>;

TEST(LookAlikesTest, TakesFoldIntoSetupsWithinTheWindowWhenAlike) {
    // The angle between two vectors whose cosine is 0.96, alike enough to be takes of one set-up.
    const double alike = std::acos(0.96);
    struct Case {
        std::string name;
        std::vector<IndexEntry> entries;
        Setups expected;
    };
    // Expected lists hold positions, with the best take first in each set-up. 590 and 610 s lie on
    // either side of the window, and M_PI / 4 gives a cosine of about 0.71, which is not alike. In
    // the fourth case the last shot passes over the set-up opened just before it and joins the
    // first, which it resembles.
    const std::vector<Case> cases{
        // The later take is ranked first: the last take of a set-up is favoured.
        {"590 s apart", {take(1, 0, 0), take(2, 590, alike)}, {{1, 0}}},
        {"610 s apart", {take(1, 0, 0), take(2, 610, alike)}, {{0}, {1}}},
        {"not alike", {take(1, 0, 0), take(2, 10, M_PI / 4)}, {{0}, {1}}},
        {"joins the older set-up", {take(1, 0, 0), take(2, 100, M_PI / 2), take(3, 200, 0.01)}, {{2, 0}, {1}}},
        {"opened by time, not by input order", {take(1, 300, 0), take(2, 0, M_PI / 2)}, {{1}, {0}}},
        {"undated clips never meet", {take(1, std::nullopt, 0), take(2, std::nullopt, 0)}, {{0}, {1}}},
    };
    for (const Case& c : cases) {
        const SearchIndex index = indexOf(c.entries);
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i < c.entries.size(); ++i) positions.push_back(i);
        EXPECT_EQ(setups(index, positions), c.expected) << c.name;
    }
}

TEST(LookAlikesTest, TheBestTakeRanksFirstByItsMeasures) {
    std::vector<IndexEntry> entries{take(1, 0, 0), take(2, 60, 0.01)};
    // The earlier take is sharper, steadier and better lit, which outweighs the favour that the
    // later one would get.
    entries[0].numeric = {{"sharpness", 0.9}, {"motion", 0.1}, {"luma", 0.5}};
    entries[1].numeric = {{"sharpness", 0.2}, {"motion", 0.8}, {"luma", 0.1}};
    const SearchIndex index = indexOf(entries);
    EXPECT_EQ(setups(index, {0, 1}), (Setups{{0, 1}}));
    // Shake is read from the motion measure. The face was never measured, so it stays empty and
    // does not become zero. The length is 6 - 2 = 4 s.
    const TakeTraits traits = takeTraits(index, 1);
    EXPECT_EQ(traits.sharpness, 0.2);
    EXPECT_EQ(traits.shake, 0.8);
    EXPECT_EQ(traits.luma, 0.1);
    EXPECT_FALSE(traits.face);
    EXPECT_EQ(traits.recordedAt, ten + 60 + 2);
    EXPECT_EQ(traits.length, 4);
}

TEST(LookAlikesTest, AGroupShowsOneHitPerSetupAndTheBestTakeOfItsTypicalShot) {
    // Position 0 is the most typical shot, but the later take 2 beats it.
    const SearchIndex index =
        indexOf({take(1, 0, 0), take(2, 100, M_PI / 2), take(3, 200, 0.01), take(4, std::nullopt, M_PI)});
    // Positions 0 and 2 form one set-up, 0.01 radians and 200 s apart. Position 1 looks different,
    // and position 3 has no date.
    Moment moment;
    moment.name = "Dress";
    const LookAlikeGroup group = lookAlikeGroup(index, moment, FoundGroup{{0, 1, 2, 3}, {"dress"}});
    EXPECT_EQ(group.name, "Dress");
    // The count is of shots, not set-ups, so the folded take is included: four shots in three
    // results.
    EXPECT_EQ(group.shots, 4);
    EXPECT_EQ(group.best, ShotID{30});
    // Set-ups go by the time of their best take: take 2 comes after shot 1.
    ASSERT_EQ(group.results.size(), 3u);
    // The best takes were shot at 102 and 202 s after ten; the undated set-up comes last.
    EXPECT_EQ(group.results[0].shot.id, ShotID{20});
    EXPECT_EQ(group.results[1].shot.id, ShotID{30});
    ASSERT_EQ(group.results[1].takes.size(), 1u);
    EXPECT_EQ(group.results[1].takes[0].shot.id, ShotID{10});
    EXPECT_EQ(group.results[2].shot.id, ShotID{40});
    // Repeats are the takes that do not lead their set-up, here just the one folded under shot 30.
    EXPECT_EQ(group.repeats, std::vector<ShotID>{ShotID{10}});
    // The undated set-up adds no time.
    EXPECT_EQ(group.times, (std::vector<Date>{Date{ten + 102}, Date{ten + 202}}));
}

TEST(LookAlikesTest, TheCommandAnswersTheFoundGroupsAndTimesBothSteps) {
    testing::SearchStudio s;
    testing::quietLogs();
    const auto timings = [&](std::string_view action) {
        // The queue is emptied before the timings are read, so that those still waiting in it are
        // counted.
        s.service.queue.drain();
        return recentTimings(s.store, action, 10).size();
    };
    // One undated clip: each look's six shots lie within one take window.
    std::vector<std::vector<float>> vectors;
    // Within a look the angles differ by at most 0.04 radians, while the two looks are a right
    // angle apart.
    for (int k = 0; k < 12; ++k) vectors.push_back(atAngle((k < 6 ? 0 : M_PI / 2) + 0.01 * (k % 5)));
    const std::vector<ShotID> shots = s.addClip("look.mov", vectors);
    for (std::size_t k = 0; k < shots.size(); ++k)
        writeShotAttributes(s.store, shots[k], {}, {{"subject", k < 6 ? "dress" : "cake"}});
    const std::vector<LookAlikeGroup> groups = lookAlikes(s.studio, s.project);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Dress");
    for (const LookAlikeGroup& group : groups) {
        EXPECT_EQ(group.shots, 6);
        ASSERT_EQ(group.results.size(), 1u);
        // Six shots in one set-up: one leads, and the other five are its takes and also the
        // group's repeats.
        EXPECT_EQ(group.results[0].takes.size(), 5u);
        EXPECT_EQ(group.repeats.size(), 5u);
        EXPECT_TRUE(group.times.empty());
    }

    const ProjectID empty = createProject(s.store, "Empty", {}, true).id;
    EXPECT_TRUE(lookAlikes(s.studio, empty).empty());
    // Both calls are timed, including the one on the empty project, and each records the whole
    // command and the search for groups.
    EXPECT_EQ(timings("look_alikes"), 2u);
    EXPECT_EQ(timings("found_groups"), 2u);
}

} // namespace
} // namespace tarnix
