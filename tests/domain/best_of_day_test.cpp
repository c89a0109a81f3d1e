/*
 * Checks how the best shots of each part of the day are chosen: traits are normalised to
 * deviations from the mean, weighted into a score, and picked from the highest down while
 * look-alikes are passed over. Candidates are built with few traits set, so a single value decides
 * each expected order. Similarity is a function handed in, which lets a test declare any pair
 * alike without real pictures.
 */
#include <gtest/gtest.h>

#include "domain/coverage/best_of_day.h"

namespace tarnix {
namespace {

using Picks = std::vector<BestOfDay::Pick>;

// Leaves the other traits at their defaults. An appeal or length without a value means unknown,
// which is not the same as 0.
BestCandidate candidate(std::int64_t id, std::optional<double> appeal, std::optional<double> length = std::nullopt,
                        std::string chapter = "morning") {
    BestCandidate made;
    made.id = id;
    made.chapter = std::move(chapter);
    made.takes = 1;
    made.appeal = appeal;
    made.traits.length = length;
    return made;
}

const BestOfDay::Similarity unlike = [](std::int64_t, std::int64_t) { return 0.0f; };

std::vector<std::int64_t> idsOf(const Picks& picks) {
    std::vector<std::int64_t> ids;
    for (const auto& pick : picks) ids.push_back(pick.id);
    return ids;
}

TEST(BestOfDay, NormalizesWithoutAFloor) {
    // The mean is 10.1 and the deviation 0.1, so the values become -1 and 1 however small their
    // spread is. The unknown value is left out of the mean and becomes 0.
    const auto normalized = BestOfDay::normalize({10.0, 10.2, std::nullopt});
    EXPECT_NEAR(normalized[0], -1, 1e-9);
    EXPECT_NEAR(normalized[1], 1, 1e-9);
    EXPECT_EQ(normalized[2], 0);
    // A single known value has no spread, so it gives 0 and not a division by zero.
    EXPECT_EQ(BestOfDay::normalize({5.0, std::nullopt}), (std::vector<double>{0, 0}));
}

TEST(BestOfDay, PartsNeedEnoughLongCandidates) {
    struct Case {
        const char* name;
        std::vector<std::optional<double>> lengths;
        std::int64_t count;
        std::optional<std::size_t> picks; // absent: the part has no entry
    };
    // A length of 1.5 is enough and 1.0 is not; an unknown length isn't held against a candidate.
    // Three that qualify give one pick and four give two, even though five are asked for. Having
    // too few leaves the part out altogether, while asking for none keeps its entry with an empty
    // list.
    const Case cases[] = {
        {"two long enough", {2.0, 2.0, 1.0}, 5, std::nullopt},
        {"three give one", {2.0, 2.0, 1.5}, 5, 1},
        {"unknown lengths stay", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}, 5, 2},
        {"ten give the count", std::vector<std::optional<double>>(10, 3.0), 5, 5},
        {"none asked", {2.0, 2.0, 2.0}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<BestCandidate> candidates;
        for (std::size_t i = 0; i < c.lengths.size(); ++i)
            candidates.push_back(candidate(static_cast<std::int64_t>(i), static_cast<double>(i), c.lengths[i]));
        const auto picked = BestOfDay::pick(candidates, c.count, {}, unlike);
        // All candidates share one part, so a part without an entry means an empty map.
        if (!c.picks) {
            EXPECT_TRUE(picked.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(picked.contains("morning")) << c.name;
        EXPECT_EQ(picked.at("morning").size(), *c.picks) << c.name;
    }
}

TEST(BestOfDay, LookAlikesOfAnEarlierPickArePassedOver) {
    std::vector<BestCandidate> candidates;
    for (std::int64_t id = 0; id < 6; ++id) candidates.push_back(candidate(id, static_cast<double>(id)));
    struct Case {
        float similarity;
        std::vector<std::int64_t> picks;
    };
    // Appeal rises with the id, so 5 is picked first and 4 would be next. At 0.9 it counts as a
    // look-alike and 3 and 2 move up to fill the count; at 0.89 it stays.
    for (const Case& c : {Case{0.9f, {5, 3, 2}}, Case{0.89f, {5, 4, 3}}}) {
        const BestOfDay::Similarity nearFive = [&](std::int64_t earlier, std::int64_t later) {
            return earlier == 5 && later == 4 ? c.similarity : 0.0f;
        };
        EXPECT_EQ(idsOf(BestOfDay::pick(candidates, 3, {}, nearFive).at("morning")), c.picks) << c.similarity;
    }
    // Picks of another part of the day never count as earlier picks.
    candidates.push_back(candidate(10, 1.0, std::nullopt, "evening"));
    candidates.push_back(candidate(11, 2.0, std::nullopt, "evening"));
    candidates.push_back(candidate(12, 3.0, std::nullopt, "evening"));
    // With everything alike, each part keeps just its first pick. That 12 survives beside 5 shows
    // that the parts are compared separately.
    const BestOfDay::Similarity allAlike = [](std::int64_t, std::int64_t) { return 1.0f; };
    const auto picked = BestOfDay::pick(candidates, 3, {}, allAlike);
    EXPECT_EQ(idsOf(picked.at("morning")), (std::vector<std::int64_t>{5}));
    EXPECT_EQ(idsOf(picked.at("evening")), (std::vector<std::int64_t>{12}));
}

TEST(BestOfDay, EqualScoresAndUnweightedTraitsFallBackToIds) {
    std::vector<BestCandidate> candidates{candidate(9, std::nullopt), candidate(4, 2.0), candidate(7, std::nullopt),
                                          candidate(2, std::nullopt)};
    // Gives ids 9, 4, 7 and 2 the values 10, 9, 8 and 7, so by sharpness the order is nearly the
    // reverse of the order by id.
    for (std::size_t i = 0; i < candidates.size(); ++i) candidates[i].traits.sharpness = 10.0 - static_cast<double>(i);
    // One appeal alone normalises to nothing and sharpness weighs 0 by default.
    EXPECT_EQ(idsOf(BestOfDay::pick(candidates, 5, {}, unlike).at("morning")), (std::vector<std::int64_t>{2, 4}));
    // The last weight is the one for sharpness; with the others at 0 it alone decides.
    const BestOfDay::Weights bySharpness{0, 0, 0, 0, 1};
    EXPECT_EQ(idsOf(BestOfDay::pick(candidates, 5, bySharpness, unlike).at("morning")),
              (std::vector<std::int64_t>{9, 4}));
}

TEST(BestOfDay, ReasonsNameWhatStandsOut) {
    // One steady shot among eight shaky ones lies almost 3 deviations out,
    // and one face size among zeros and a -1 about 2.
    std::vector<BestCandidate> standOut;
    for (std::int64_t id = 0; id < 9; ++id) {
        BestCandidate made = candidate(id, std::nullopt);
        made.traits.shake = id == 0 ? 0.0 : 1.0;
        made.traits.face = id == 1 ? 1.0 : (id == 2 ? -1.0 : 0.0);
        // More than one take earns a reason that names the number; a single take earns none, as
        // the second pick shows.
        made.takes = id == 0 ? 4 : 1;
        standOut.push_back(made);
    }
    EXPECT_EQ(BestOfDay::pick(standOut, 2, {}, unlike).at("morning"),
              (Picks{{0, {"steady", "best of 4 takes"}}, {1, {"faces clear"}}}));

    // Values of exactly one deviation earn nothing.
    std::vector<BestCandidate> atTheBound;
    for (std::int64_t id = 0; id < 4; ++id) {
        BestCandidate made = candidate(id, std::nullopt);
        // Both traits have a deviation of 1, so ids 0 and 2 lie exactly 1 out on each. They still
        // win on score, but the bound for a reason is exclusive.
        made.traits.shake = id % 2 == 0 ? 0.0 : 2.0;
        made.traits.face = id % 2 == 0 ? 1.0 : -1.0;
        atTheBound.push_back(made);
    }
    EXPECT_EQ(BestOfDay::pick(atTheBound, 2, {}, unlike).at("morning"), (Picks{{0, {}}, {2, {}}}));
}

} // namespace
} // namespace tarnix
