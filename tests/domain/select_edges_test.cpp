/*
 * Checks how a shot is trimmed to a usable part and how a selection is padded. Frame vectors
 * become samples that hold the change from the frame before; trim then reads those samples to find
 * whips and settled pictures around an anchor time. It starts from a proposal, or from the whole
 * shot when there is none, and bounds separately adds a pad that stops at neighbours and at the
 * ends of the footage.
 */
#include <gtest/gtest.h>

#include "domain/editorial/select_edges.h"

namespace tarnix {
namespace {

using Edges = std::pair<double, double>;

// One sample a second from 0 to 10, quiet but for the given changes.
std::vector<SelectEdges::Sample> everySecond(std::vector<std::pair<std::size_t, double>> changes) {
    // Each index equals its second, so a change given for 6 lies at 6 s. The first sample has no
    // frame before it and stays at 0.
    std::vector<SelectEdges::Sample> samples;
    for (int t = 0; t <= 10; ++t) samples.push_back({double(t), t == 0 ? 0 : 0.01});
    for (const auto& [index, change] : changes) samples[index].change = change;
    return samples;
}

TEST(SelectEdges, SamplesMeasureChangeFromThePreviousFrame) {
    // Frames arrive out of order and must be sorted by time first, or the change would be measured
    // against the wrong neighbour. From (1, 0) to (0.6, 0.8) the product is 0.6, which makes a
    // change of 0.4.
    const auto samples = SelectEdges::samples({{2, {0.6f, 0.8f}}, {0, {1, 0}}, {1, {0.6f, 0.8f, 5}}});
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0], (SelectEdges::Sample{0, 0}));
    EXPECT_EQ(samples[1].time, 1);
    EXPECT_DOUBLE_EQ(samples[1].change, double(1.0f - 0.6f));
    EXPECT_EQ(samples[2].time, 2);
    EXPECT_NEAR(samples[2].change, 0, 1e-6); // the longer vector counts only as far as the shorter
}

TEST(SelectEdges, TrimsInsideTheShot) {
    struct Case {
        const char* name;
        std::vector<SelectEdges::Sample> samples;
        std::optional<Edges> proposal;
        double anchor;
        double start;
        double end;
        Edges expected;
    };
    // A 3 s shot loses half a second at each end; one of 2 s stays whole. The longest result is 8
    // s, placed so that the anchor keeps its relative position: in a 10 s shot the handles leave
    // 0.5 to 9.5, the anchor at 3 lies 2.5/9 of the way in, and the result runs from about 0.78 to
    // 8.78. A change of 0.1 is no whip but still pushes an edge onto a calmer picture, while 0.05
    // does not.
    const Case cases[] = {
        {"shot of no length", everySecond({}), std::nullopt, 4, 3, 3, {3, 3}},
        {"handles of a 3 s shot", {}, std::nullopt, 1.5, 0, 3, {0.5, 2.5}},
        {"no handles on a 2 s shot", {}, std::nullopt, 1, 0, 2, {0, 2}},
        {"a 1 s shot is its own floor", {}, std::nullopt, 0.5, 0, 1, {0, 1}},
        {"capped around the anchor", {}, std::nullopt, 10, 0, 20, {6, 14}},
        {"a change of 0.15 is a whip", everySecond({{6, 0.15}}), std::nullopt, 3, 0, 10, {0.5, 4}},
        {"a change under 0.15 is none",
         everySecond({{6, 0.149}}),
         std::nullopt,
         3,
         0,
         10,
         {3 - 8 * 2.5 / 9, 3 + 8 * 6.5 / 9}},
        {"whip at the nearest sample", everySecond({{3, 0.5}}), std::nullopt, 3.2, 0, 10, {3, 9.5}},
        {"too little room before a whip",
         everySecond({{2, 0.5}}),
         std::nullopt,
         1,
         0,
         10,
         {1 - 8 * 0.5 / 9, 1 + 8 * 8.5 / 9}},
        {"proposal outside collapses and widens", {}, Edges{12, 14}, 5, 0, 10, {5, 7}},
        {"in moves onto a settled picture", everySecond({{1, 0.1}}), Edges{0.2, 5}, 4, 0, 10, {2, 5}},
        {"quiet pictures stay", everySecond({{1, 0.05}}), Edges{0.2, 5}, 4, 0, 10, {0.5, 5}},
        {"out moves onto a settled picture", everySecond({{6, 0.1}}), Edges{1, 6}, 2, 0, 10, {1, 4}},
    };
    for (const Case& c : cases) {
        const auto [in, out] = SelectEdges::trim(c.samples, c.proposal, {}, c.anchor, c.start, c.end);
        // The capped cases divide by 9 and have no exact binary value, so edges are compared with
        // a tolerance.
        EXPECT_NEAR(in, c.expected.first, 1e-9) << c.name;
        EXPECT_NEAR(out, c.expected.second, 1e-9) << c.name;
    }
}

TEST(SelectEdges, BoundsPadWithoutReachingNeighbours) {
    struct Case {
        const char* name;
        std::optional<double> previousEnd;
        std::optional<double> nextStart;
        Edges expected;
    };
    // The pad of 0.5 turns 10-12 into 9.5-12.5. A neighbour inside the pad stops it, but one that
    // already overlaps, ending at 10.5, merely removes the pad: the selection itself is not cut.
    const Case cases[] = {
        {"no neighbours", std::nullopt, std::nullopt, {9.5, 12.5}},
        {"previous ends in the pad", 9.8, std::nullopt, {9.8, 12.5}},
        {"previous overlaps", 10.5, std::nullopt, {10, 12.5}},
        {"next starts in the pad", std::nullopt, 12.2, {9.5, 12.2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectEdges::bounds(c.previousEnd, c.nextStart, 10, 12, 0, 60, 0.5), c.expected) << c.name;
    // Padding would reach -0.3 and 60.3, so both ends are held to the footage.
    EXPECT_EQ(SelectEdges::bounds(std::nullopt, std::nullopt, 0.2, 59.8, 0, 60, 0.5), (Edges{0, 60}));
}

} // namespace
} // namespace tarnix
