/*
 * Checks scaling a vector to a given length and the dot product that works on such vectors. Two
 * functions return a scaled copy, while the others change the vector in place and report whether
 * it had a length to scale by. Small inputs with round lengths let each result be worked out by
 * hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "domain/numeric/unit_vector.h"

namespace tarnix {
namespace {

using Floats = std::vector<float>;
using ::testing::FloatNear;
using ::testing::IsEmpty;
using ::testing::Pointwise;

// The two rules part only on a vector with little or no length: the first
// keeps it as it was, the second divides by at least 1e-6.
TEST(UnitVector, EachRuleForAVectorWithoutLength) {
    struct Case {
        Floats input;
        Floats unit;
        Floats floored;
    };
    // {1e-7} tells the rules apart: divided by its own length it becomes 1, divided by the floor
    // of 1e-6 it becomes 0.1.
    const Case cases[] = {
        {{3, 4}, {0.6f, 0.8f}, {0.6f, 0.8f}}, {{0, 0}, {0, 0}, {0, 0}}, {{}, {}, {}}, {{1e-7f}, {1}, {0.1f}},
        {{-2, 0}, {-1, 0}, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        EXPECT_THAT(unitLength(c.input), Pointwise(FloatNear(1e-6f), c.unit));
        EXPECT_THAT(l2Normalized(c.input), Pointwise(FloatNear(1e-6f), c.floored));
    }
}

TEST(UnitVector, ScalingSaysWhetherTheVectorHadALength) {
    Floats zero{0, 0, 0};
    EXPECT_FALSE(normalizeToUnitLength(zero));
    EXPECT_THAT(zero, Pointwise(FloatNear(0), Floats{0, 0, 0}));

    // One NaN makes the whole length NaN, so the call must refuse before it writes: the 1 beside
    // it stays 1.
    Floats notANumber{std::numeric_limits<float>::quiet_NaN(), 1};
    EXPECT_FALSE(normalizeToUnitLength(notANumber));
    EXPECT_EQ(notANumber[1], 1);

    Floats empty;
    EXPECT_FALSE(normalizeToUnitLength(empty));
    EXPECT_THAT(empty, IsEmpty());

    // Four ones have length 2, so a length of 4 doubles each.
    std::vector<double> doubles{1, 1, 1, 1};
    EXPECT_TRUE(scaleToLength(doubles, 4.0));
    for (double value : doubles) EXPECT_DOUBLE_EQ(value, 2);
}

TEST(UnitVector, DotProductOverTheElementsBothHave) {
    EXPECT_FLOAT_EQ(dot(Floats{1, 2, 3}, Floats{4, 5, 6}), 32);
    EXPECT_FLOAT_EQ(dot(Floats{1, 2, 3}, Floats{4, 5}), 14);
    EXPECT_FLOAT_EQ(dot(Floats{}, Floats{4, 5}), 0);
    const Floats a{1, 2, 3};
    const Floats b{4, 5, 6};
    // The pointer form takes its count from the caller: 2*5 + 3*6 = 28.
    EXPECT_FLOAT_EQ(dot(a.data() + 1, b.data() + 1, 2), 28);
}

} // namespace
} // namespace tarnix
