/*
 * Checks the Fourier transform, the matrix products and the positive definite solver against
 * results small enough to work out by hand. One FFT set-up serves both directions: the forward
 * transform is unscaled and the inverse divides by the size, so the pair restores the signal.
 * Matrices are flat row-major lists with their dimensions passed alongside, and unusable input to
 * create or the solver gives an empty result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <thread>
#include <vector>

#include "domain/numeric/lin_alg.h"

namespace tarnix {
namespace {

using Floats = std::vector<float>;
using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::FloatNear;
using ::testing::Pointwise;

TEST(LinAlgFFT, OnlyPowersOfTwoAboveOneGetASetUp) {
    // Zero passes the common n & (n - 1) test for powers of two, so it needs a refusal of its own.
    for (std::int64_t size : {0, 1, 3, 6, -2, -4}) EXPECT_FALSE(LinAlg::FFT::create(size)) << size;
    EXPECT_EQ(LinAlg::FFT::create(2)->log2Size(), 1);
    const auto large = LinAlg::FFT::create(4096);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->size(), 4096);
    EXPECT_EQ(large->log2Size(), 12);
}

// A sine plus a ramp that repeats every 5 samples. The same size and phase give the same values,
// so a second call serves as a reference copy.
LinAlg::Signal wave(std::size_t size, float phase) {
    LinAlg::Signal signal(size);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(0.3f * static_cast<float>(i) + phase) + 0.1f * static_cast<float>(i % 5);
    return signal;
}

TEST(LinAlgFFT, ForwardThenTransformReturnsTheSignal) {
    const auto fft = LinAlg::FFT::create(64);
    ASSERT_TRUE(fft);
    const LinAlg::Signal signal = wave(64, 0);
    LinAlg::Spectrum spectrum(fft->bins());
    fft->forward(signal, spectrum);
    // Bin 0 holds the plain sum of the samples, which shows that no 1/N factor was applied.
    EXPECT_NEAR(spectrum[0].real(), std::accumulate(signal.begin(), signal.end(), 0.0f), 1e-4f); // unscaled
    EXPECT_THAT(signal, Pointwise(FloatEq(), wave(64, 0))); // the forward transform keeps its input
    LinAlg::Signal back(64);
    fft->transform(spectrum, back);
    EXPECT_THAT(back, Pointwise(FloatNear(1e-5f), signal));
}

TEST(LinAlgFFT, InverseOfAnImpulseIsFlatAndScaled) {
    const auto fft = LinAlg::FFT::create(8);
    LinAlg::Spectrum impulse(fft->bins());
    // A 1 in bin 0 spreads evenly over the 8 samples, and the inverse's 1/8 makes each 0.125.
    impulse[0] = 1;
    LinAlg::Signal flat(8);
    fft->transform(impulse, flat);
    EXPECT_THAT(flat, Pointwise(FloatNear(1e-7f), Floats(8, 0.125f)));

    // The inverse turns the other way from the forward transform: a line of
    // -i·N/2 at bin 1 (and its mirror at bin N-1) comes back as sin(2πk/N).
    LinAlg::Spectrum line(fft->bins());
    // With N = 8, N/2 is 4. The mirror bin is implied, not set. Sample 2 is sin(π/2) = 1 and
    // sample 6 is sin(3π/2) = -1; turning the wrong way would swap the signs.
    line[1] = {0, -4};
    LinAlg::Signal sine(8);
    fft->transform(line, sine);
    EXPECT_NEAR(sine[2], 1.0f, 1e-6f);
    EXPECT_NEAR(sine[6], -1.0f, 1e-6f);
}

TEST(LinAlgFFT, OneSetUpTransformsOnSeveralThreadsAtOnce) {
    const auto fft = LinAlg::FFT::create(4096);
    const auto spectrumOf = [&](float phase) {
        LinAlg::Spectrum spectrum(fft->bins());
        const LinAlg::Signal signal = wave(4096, phase);
        for (int round = 0; round < 200; ++round) fft->forward(signal, spectrum);
        return spectrum;
    };
    std::vector<LinAlg::Spectrum> alone;
    for (int t = 0; t < 4; ++t) alone.push_back(spectrumOf(static_cast<float>(t)));
    std::vector<LinAlg::Spectrum> together(4);
    {
        std::vector<std::jthread> threads;
        // t is captured by value because the loop goes on changing it. Each thread writes its own
        // element, and the jthreads join at the closing brace, before the results are compared.
        for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { together[t] = spectrumOf(static_cast<float>(t)); });
    }
    EXPECT_EQ(together, alone);
}

TEST(LinAlg, GramHoldsTheDotProductsOfRows) {
    // Rows (1, 2, 3) and (4, 5, 6): 1+4+9 = 14, 4+10+18 = 32 and 16+25+36 = 77.
    EXPECT_THAT(LinAlg::gram({1, 2, 3, 4, 5, 6}, 2, 3), ElementsAre(14, 32, 32, 77));
    EXPECT_TRUE(LinAlg::gram({}, 0, 3).empty());
    EXPECT_THAT(LinAlg::gram({}, 2, 0), ElementsAre(0, 0, 0, 0));
}

TEST(LinAlg, ProductsFollowRowMajorOrder) {
    // A is 3 × 2; Aᵀ·B with B = A gives the 2 × 2 normal matrix.
    const Floats a{1, 2, 3, 4, 5, 6};
    EXPECT_THAT(LinAlg::transposedProduct(a, a, 3, 2), ElementsAre(35, 44, 44, 56));
    EXPECT_THAT(LinAlg::transposedProduct(a, {1, 0, 0, 1, 0, 0}, 3, 2), ElementsAre(1, 3, 2, 4));
    EXPECT_THAT(LinAlg::product(a, 3, 2, {1, -1}), ElementsAre(-1, -1, -1));
}

TEST(LinAlg, PositiveDefiniteSolve) {
    const Floats identity{1, 0, 0, 1};
    const Floats b{1, 2, 3, 4};
    EXPECT_EQ(LinAlg::solvePositiveDefinite(b, identity, 2), b);
    // The right-hand side comes first and the matrix second, so passing the identity yields the
    // inverse. The determinant is 4·3 - 2·2 = 8, giving (3, -2; -2, 4) / 8.
    const auto inverse = LinAlg::solvePositiveDefinite(identity, {4, 2, 2, 3}, 2);
    ASSERT_TRUE(inverse);
    EXPECT_THAT(*inverse, Pointwise(FloatNear(1e-6f), Floats{0.375f, -0.25f, -0.25f, 0.5f}));

    EXPECT_FALSE(LinAlg::solvePositiveDefinite(identity, {1, 2, 2, 1}, 2)); // not positive definite
    // Three values cannot fill a 2 × 2 right-hand side, so the solver declines.
    EXPECT_FALSE(LinAlg::solvePositiveDefinite({1, 0, 0}, identity, 2));
    EXPECT_FALSE(LinAlg::solvePositiveDefinite(identity, identity, 0));
}

TEST(LinAlg, SolveReadRowMajorGivesBTimesTheInverse) {
    // B·A⁻¹ for an asymmetric B: the adapter's reading of the solve.
    const Floats a{4, 2, 2, 3};
    // The asymmetry tells B·A⁻¹ from A⁻¹·B: the first entry is 1·0.375 + 2·(-0.25) = -0.125, where
    // the other order would give 0.375.
    const Floats b{1, 2, 0, 1};
    const auto solved = LinAlg::solvePositiveDefinite(b, a, 2);
    ASSERT_TRUE(solved);
    // B·A⁻¹ = (1, 2; 0, 1)·(0.375, -0.25; -0.25, 0.5)
    EXPECT_THAT(*solved, Pointwise(FloatNear(1e-6f), Floats{-0.125f, 0.75f, -0.25f, 0.5f}));
}

} // namespace
} // namespace tarnix
