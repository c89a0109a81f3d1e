/*
 * Checks the linear algebra used by search against results worked out by hand. The FFT tests cover
 * the sizes accepted, the round trip, and the scale and direction of the inverse. The matrix tests
 * use flat row-major arrays with their dimensions passed alongside, and include empty and
 * malformed input. An FFT set-up or a solve that cannot be made comes back empty, so the tests
 * check for a value before using it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/search/lin_alg.h"

namespace tarnix {
namespace {

using Floats = std::vector<float>;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::Pointwise;

TEST(LinAlgFFT, OnlyPowersOfTwoAboveOneGetASetUp) {
    // -2 and -4 are powers of two but for their sign, so the sign has to be refused too.
    for (std::int64_t size : {0, 1, 3, 6, -2, -4}) EXPECT_FALSE(LinAlg::FFT::create(size)) << size;
    EXPECT_EQ(LinAlg::FFT::create(2)->log2Size(), 1);
    const auto large = LinAlg::FFT::create(4096);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->size(), 4096);
    EXPECT_EQ(large->log2Size(), 12);
}

TEST(LinAlgFFT, ForwardThenTransformReturnsTheSignal) {
    const auto fft = LinAlg::FFT::create(64);
    ASSERT_TRUE(fft);
    Floats real(64), imaginary(64);
    for (std::size_t i = 0; i < real.size(); ++i) {
        real[i] = std::sin(0.3f * static_cast<float>(i)) + 0.1f * static_cast<float>(i % 5);
        imaginary[i] = std::cos(0.7f * static_cast<float>(i));
    }
    // Both transforms overwrite their arguments, so the signal is copied before the first one
    // runs.
    const Floats signalReal = real, signalImaginary = imaginary;
    fft->forward(real, imaginary);
    // Bin 0 holds the sum of all samples. Without this check, two functions that did nothing would
    // pass the round trip.
    EXPECT_GT(std::abs(real[0] - signalReal[0]), 1e-3f); // the spectrum is not the signal
    fft->transform(real, imaginary);
    EXPECT_THAT(real, Pointwise(FloatNear(1e-5f), signalReal));
    EXPECT_THAT(imaginary, Pointwise(FloatNear(1e-5f), signalImaginary));
}

// The inverse carries the factor 1/N: an impulse of 1 over 8 bins gives 1/8 = 0.125 everywhere.
TEST(LinAlgFFT, InverseOfAnImpulseIsFlatAndScaled) {
    const auto fft = LinAlg::FFT::create(8);
    Floats real(8, 0.0f), imaginary(8, 0.0f);
    real[0] = 1;
    fft->transform(real, imaginary);
    EXPECT_THAT(real, Pointwise(FloatNear(1e-7f), Floats(8, 0.125f)));
    EXPECT_THAT(imaginary, Pointwise(FloatNear(1e-7f), Floats(8, 0.0f)));

    // The inverse turns the other way from the forward transform: a spectrum
    // line at bin 1 comes back as e^{+2πik/N}.
    Floats lineReal(8, 0.0f), lineImaginary(8, 0.0f);
    // 8 cancels the factor 1/8, leaving a wave of height 1.
    lineReal[1] = 8;
    fft->transform(lineReal, lineImaginary);
    // At k = 2 the angle is 2π·2/8 = π/2, so the imaginary part is +1; turning the other way would
    // give -1.
    EXPECT_NEAR(lineImaginary[2], 1.0f, 1e-6f);
}

TEST(LinAlg, GramHoldsTheDotProductsOfRows) {
    // The rows are (1, 2, 3) and (4, 5, 6), so the entry off the diagonal is 4 + 10 + 18 = 32.
    EXPECT_THAT(LinAlg::gram({1, 2, 3, 4, 5, 6}, 2, 3), ElementsAre(14, 32, 32, 77));
    EXPECT_TRUE(LinAlg::gram({}, 0, 3).empty());
    // Two rows without columns still give a 2 × 2 result, each entry an empty sum.
    EXPECT_THAT(LinAlg::gram({}, 2, 0), ElementsAre(0, 0, 0, 0));
}

TEST(LinAlg, ProductsFollowRowMajorOrder) {
    // A is 3 × 2; Aᵀ·B with B = A gives the 2 × 2 normal matrix.
    const Floats a{1, 2, 3, 4, 5, 6};
    EXPECT_THAT(LinAlg::transposedProduct(a, a, 3, 2), ElementsAre(35, 44, 44, 56));
    // This B picks the first two rows of A, so the result is those rows transposed. It is not
    // symmetric, which shows up any mix-up of rows and columns.
    EXPECT_THAT(LinAlg::transposedProduct(a, {1, 0, 0, 1, 0, 0}, 3, 2), ElementsAre(1, 3, 2, 4));
    EXPECT_THAT(LinAlg::product(a, 3, 2, {1, -1}), ElementsAre(-1, -1, -1));
}

TEST(LinAlg, PositiveDefiniteSolve) {
    const Floats identity{1, 0, 0, 1};
    const Floats b{1, 2, 3, 4};
    EXPECT_EQ(LinAlg::solvePositiveDefinite(b, identity, 2), b);
    // Solving for the identity gives the inverse. The determinant is 4·3 - 2·2 = 8, so the result
    // is (3, -2; -2, 4) / 8.
    const auto inverse = LinAlg::solvePositiveDefinite(identity, {4, 2, 2, 3}, 2);
    ASSERT_TRUE(inverse);
    EXPECT_THAT(*inverse, Pointwise(FloatNear(1e-6f), Floats{0.375f, -0.25f, -0.25f, 0.5f}));

    // The determinant is 1 - 4 = -3. The next two calls fail on their shape: three values where 2
    // × 2 are needed, and a size of 0.
    EXPECT_FALSE(LinAlg::solvePositiveDefinite(identity, {1, 2, 2, 1}, 2)); // not positive definite
    EXPECT_FALSE(LinAlg::solvePositiveDefinite({1, 0, 0}, identity, 2));
    EXPECT_FALSE(LinAlg::solvePositiveDefinite(identity, identity, 0));
}

TEST(LinAlg, SolveReadRowMajorGivesBTimesTheInverse) {
    // B·A⁻¹ for an asymmetric B: the adapter's reading of the solve.
    const Floats a{4, 2, 2, 3};
    const Floats b{1, 2, 0, 1};
    // A is symmetric, so solving for the rows of B as if they were columns gives B·A⁻¹ when read
    // by rows. A⁻¹·B would be (0.375, 0.5; -0.25, 0) instead.
    const auto solved = LinAlg::solvePositiveDefinite(b, a, 2);
    ASSERT_TRUE(solved);
    // B·A⁻¹ = (1, 2; 0, 1)·(0.375, -0.25; -0.25, 0.5)
    EXPECT_THAT(*solved, Pointwise(FloatNear(1e-6f), Floats{-0.125f, 0.75f, -0.25f, 0.5f}));
}

} // namespace
} // namespace tarnix
