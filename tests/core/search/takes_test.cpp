#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/search/takes.h"
#include "support/search_entries.h"

namespace tarnix {
namespace {

using testing::atAngle;
using testing::indexOf;
using testing::shotEntry;

// The angle whose cosine is the wanted likeness of two mean vectors.
double apart(double likeness) { return std::acos(likeness); }

TEST(TakesTest, TakesAreAlikeShotsWithinTheWindow) {
    struct Case {
        std::string name;
        std::int64_t clip; // the target is a shot of clip 1
        std::optional<Date> recorded; // of the other clip, the target's at 1000 s
        double start;
        double likeness;
        bool take;
    };
    const Date targetDate{1000};
    for (const Case& c : std::vector<Case>{
             {"same undated clip 30 s apart", 1, std::nullopt, 30, 0.97, true},
             {"same undated clip, not alike enough", 1, std::nullopt, 30, 0.9, false},
             {"another undated clip", 2, std::nullopt, 0, 1.0, false},
             {"dated 600 s later", 2, Date{1600}, 0, 0.97, true},
             {"dated 600.5 s later", 2, Date{1600.5}, 0, 0.97, false},
         }) {
        SCOPED_TRACE(c.name);
        const bool sameClip = c.clip == 1;
        const SearchIndex index =
            indexOf({shotEntry(1, 1, {0, 10}, atAngle(0), sameClip ? std::nullopt : std::optional(targetDate)),
                     shotEntry(c.clip, 2, {c.start, c.start + 10}, atAngle(apart(c.likeness)),
                               sameClip ? std::nullopt : c.recorded),
                     shotEntry(3, 3, {0, 10}, atAngle(3))});
        RankingOptions options;
        EXPECT_EQ(takesMask(0, index, options), (std::vector<bool>{true, c.take, false}));
    }
}

TEST(TakesTest, DuplicateFoldingKeepsThePreferredCopyOfAFile) {
    // Three imports of one file (same bytes, length and recording date) and
    // one clip of another file.
    std::vector<IndexEntry> entries;
    std::int64_t shot = 0;
    for (const auto& [clip, shots] : std::vector<std::pair<std::int64_t, int>>{{1, 5}, {2, 3}, {3, 4}, {4, 2}}) {
        for (int k = 0; k < shots; ++k) {
            IndexEntry entry = shotEntry(clip, ++shot, {k * 10.0, k * 10.0 + 10}, atAngle(0), Date{5000});
            entry.bytes = clip == 4 ? 7 : 1000;
            entries.push_back(std::move(entry));
        }
    }
    const SearchIndex index = indexOf(entries);
    std::vector<bool> candidates(index.size(), true);
    foldDuplicateClips(index, candidates, {{ClipID{1}, 2}, {ClipID{2}, 0}, {ClipID{3}, 0}});
    for (std::size_t i = 0; i < index.size(); ++i) {
        const ClipID clip = index.entry(i).clip.id;
        EXPECT_EQ(candidates[i], clip == ClipID{3} || clip == ClipID{4}) << "clip " << clip.raw;
    }

    // A file held by one clip alone folds nothing, whatever its preference.
    std::vector<bool> single(index.size(), false);
    for (std::size_t i = 0; i < index.size(); ++i) single[i] = index.entry(i).clip.id == ClipID{1};
    const std::vector<bool> before = single;
    foldDuplicateClips(index, single, {{ClipID{1}, 3}});
    EXPECT_EQ(single, before);
}

struct TakeShot {
    double length;
    double sharpness;
    bool note;
};

TakeMeasures measuresOf(const std::vector<TakeShot>& shots) {
    return {[](std::size_t) { return 0.0; }, [&](std::size_t i) { return shots[i].length; },
            [&](std::size_t i) { return shots[i].sharpness; }, [&](std::size_t i) { return shots[i].note; },
            [](std::size_t, std::size_t) { return 1.0f; }};
}

TEST(TakesTest, GroupingPutsTheBestTakeInTheLeadersPlace) {
    struct Case {
        std::string name;
        std::vector<TakeShot> shots; // ranked in this order
        std::vector<std::size_t> order; // the best take first
    };
    for (const Case& c : std::vector<Case>{
             {"a matching note first", {{10, 0.5, false}, {10, 0.1, true}, {10, 0.9, false}}, {1, 2, 0}},
             {"a take under 0.4 of the longest last", {{10, 0.1, false}, {3, 0.9, false}, {9, 0.5, false}}, {2, 0, 1}},
             {"then the sharper", {{10, 0.1, false}, {10, 0.3, false}, {10, 0.2, false}}, {1, 2, 0}},
         }) {
        SCOPED_TRACE(c.name);
        const auto [kept, groups] = groupTakes({{0, 0.9f}, {1, 0.8f}, {2, 0.7f}}, 0.95f, 600, measuresOf(c.shots));
        ASSERT_EQ(kept, (RankedList{{c.order[0], 0.9f}}));
        const RankedList& takes = groups.at(c.order[0]);
        ASSERT_EQ(takes.size(), 2u);
        EXPECT_EQ(takes[0].first, c.order[1]);
        EXPECT_EQ(takes[1].first, c.order[2]);
    }
}

TEST(TakesTest, GroupingComparesWithTheLeaderAndStopsAboveOne) {
    const std::vector<TakeShot> shots(3, {10, 0, false});
    TakeMeasures measures = measuresOf(shots);
    // 0 and 1 alike, 1 and 2 alike, 0 and 2 not: only the leader's likeness counts.
    measures.similarity = [](std::size_t a, std::size_t b) { return a + b == 2 ? 0.5f : 1.0f; };
    const RankedList ranked{{0, 0.9f}, {1, 0.8f}, {2, 0.7f}};
    const auto [kept, groups] = groupTakes(ranked, 1.0f, 600, measures);
    EXPECT_EQ(kept, (RankedList{{0, 0.9f}, {2, 0.7f}}));
    EXPECT_EQ(groups.at(0), (RankedList{{1, 0.8f}}));
    EXPECT_FALSE(groups.contains(2));

    const auto [unchanged, none] = groupTakes(ranked, 1.1f, 600, measures);
    EXPECT_EQ(unchanged, ranked);
    EXPECT_TRUE(none.empty());
}

// Shots at times that tie, lie at the window's very edge or round when
// taken apart: the groups must be the ones comparing every leader with
// every later shot gives, at any window, and over a list long enough that
// its comparisons are made in several runs.
TEST(TakesTest, GroupingFindsTheTakesComparingEveryPairWould) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const auto similarity = [](std::size_t a, std::size_t b) { return static_cast<float>((a * 7 + b * 13) % 10) / 10; };
    for (const std::size_t count : {60, 1500}) {
        std::vector<double> times(count);
        for (std::size_t k = 0; k < count; ++k) times[k] = 1.7e9 + static_cast<double>((k * 37) % 23) * 0.1;
        RankedList ranked;
        for (std::size_t k = 0; k < count; ++k) ranked.emplace_back(k, 1.0f - static_cast<float>(k) * 0.0001f);
        const auto everyPair = [&](double window) {
            RankedList kept;
            TakeGroups groups;
            std::vector<bool> grouped(count, false);
            for (std::size_t l = 0; l < count; ++l) {
                if (grouped[l]) continue;
                RankedList members;
                for (std::size_t k = l + 1; k < count; ++k)
                    if (!grouped[k] && std::abs(times[k] - times[l]) <= window && similarity(l, k) >= 0.5f) {
                        grouped[k] = true;
                        members.push_back(ranked[k]);
                    }
                kept.push_back(ranked[l]);
                if (!members.empty()) groups[l] = members;
            }
            return std::pair(kept, groups);
        };
        for (const bool oddTimes : {false, true}) {
            if (oddTimes) {
                times[5] = nan;
                times[9] = infinity;
            }
            for (const double window : {0.0, 0.1, 0.3, 1.0, infinity, nan}) {
                SCOPED_TRACE(std::to_string(count) + " shots, window " + std::to_string(window) +
                             (oddTimes ? ", odd times" : ""));
                // The sharpest take is the leader, so each group keeps rank order.
                const TakeMeasures measures{[&](std::size_t i) { return times[i]; }, [](std::size_t) { return 1.0; },
                                            [](std::size_t i) { return -static_cast<double>(i); },
                                            [](std::size_t) { return false; }, similarity};
                EXPECT_EQ(groupTakes(ranked, 0.5f, window, measures), everyPair(window));
            }
        }
    }
}

TEST(TakesTest, DiversityTradesScoreAgainstLikeness) {
    // 0 and 1 look alike; 2 is unlike both.
    const SearchIndex index = indexOf({shotEntry(1, 1, {0, 1}, atAngle(0)), shotEntry(1, 2, {1, 2}, atAngle(0.1)),
                                       shotEntry(1, 3, {2, 3}, atAngle(1.5))});
    const RankedList ranked{{0, 0.9f}, {1, 0.85f}, {2, 0.5f}};
    const RankedList all = diversify(ranked, 10, index, 0.7f);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], ranked[0]);
    EXPECT_EQ(all[1], ranked[2]);
    EXPECT_EQ(all[2], ranked[1]);
    // With lambda 0 only likeness counts: after the best, the least alike.
    EXPECT_EQ(diversify(ranked, 2, index, 0.0f), (RankedList{{0, 0.9f}, {2, 0.5f}}));
    EXPECT_EQ(diversify(ranked, 2, index, 1.0f), (RankedList{{0, 0.9f}, {1, 0.85f}}));
}

// A window of look-alike groups with scores that interleave them, as a
// page of one event: the choices must be the ones comparing every chosen
// shot with every remaining one gives, at every trade of score for likeness.
TEST(TakesTest, DiversityChoosesAsComparingEveryPair) {
    std::vector<IndexEntry> entries;
    RankedList ranked;
    for (std::int64_t s = 0; s < 40; ++s) {
        const double angle = static_cast<double>(s % 5) * 0.3 + static_cast<double>(s) * 0.004;
        entries.push_back(shotEntry(1 + s % 5, s + 1, {0, 1}, atAngle(angle)));
        ranked.emplace_back(s, 3.0f - static_cast<float>(s) * 0.05f - static_cast<float>(s % 3) * 0.02f);
    }
    const SearchIndex index = indexOf(std::move(entries));
    const auto everyPair = [&](std::size_t k, float lambda) {
        RankedList chosen;
        RankedList rest = ranked;
        while (chosen.size() < k && !rest.empty()) {
            std::size_t best = 0;
            float bestValue = -std::numeric_limits<float>::infinity();
            for (std::size_t c = 0; c < rest.size(); ++c) {
                float nearest = chosen.empty() ? 0.0f : -std::numeric_limits<float>::infinity();
                for (const auto& element : chosen)
                    nearest = std::max(nearest, meanSimilarity(index, rest[c].first, element.first));
                if (const float value = lambda * rest[c].second - (1 - lambda) * nearest; value > bestValue) {
                    bestValue = value;
                    best = c;
                }
            }
            chosen.push_back(rest[best]);
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(best));
        }
        return chosen;
    };
    for (const float lambda : {0.0f, 0.5f, 0.7f, 0.95f, 1.0f, 1.5f})
        for (const std::size_t k : {1, 12, 40}) {
            SCOPED_TRACE("lambda " + std::to_string(lambda) + ", k " + std::to_string(k));
            EXPECT_EQ(diversify(ranked, k, index, lambda), everyPair(k, lambda));
        }
}

} // namespace
} // namespace tarnix
