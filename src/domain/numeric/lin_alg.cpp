/*
 * Wraps FFTW, BLAS and Eigen behind plain float lists: real Fourier transforms of power-of-two
 * length, matrix products, and a solver for positive definite systems. An FFT is obtained from
 * create(), which makes both plans under the shared planning lock; forward() and transform() then
 * run them without it. The products take row-major matrices and return zeros for empty dimensions,
 * while the solver works column by column and reports failure with an empty optional.
 */
#include "domain/numeric/lin_alg.h"

#include <bit>
#include <cassert>
#include <mutex>
#include <utility>

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <cblas.h>
#include <fftw3.h>

#include "domain/numeric/fft_planning.h"

namespace tarnix {

namespace {

// BLAS takes 32-bit counts; the callers' matrices are far below that.
int blasCount(std::int64_t count) {
    // The check disappears when NDEBUG is defined, so callers must keep to the range themselves.
    assert(count >= 0 && count <= INT32_MAX);
    return static_cast<int>(count);
}

} // namespace

// Owns both FFTW plans. Either may be null if planning failed, and destroying them takes the
// planning lock, so a Plan must never be destroyed by a thread already holding it.
struct LinAlg::FFT::Plan {
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;

    ~Plan() {
        std::lock_guard lock(fftPlanning());
        if (forward) fftwf_destroy_plan(forward);
        if (inverse) fftwf_destroy_plan(inverse);
    }
};

namespace {

// FFTW's complex type is two floats, real then imaginary, and the elements of Spectrum must be
// laid out the same way.
fftwf_complex* complexData(LinAlg::Spectrum& spectrum) { return reinterpret_cast<fftwf_complex*>(spectrum.data()); }

} // namespace

// A plan runs on new lists only when they are aligned as the lists it was
// made with, which the lists' allocator guarantees.
std::optional<LinAlg::FFT> LinAlg::FFT::create(std::int64_t size) {
    // A length of 1024 passes and gives 513 bins and a log2 of 10; 1000 is refused. Zero and
    // negative sizes are turned away before the cast to unsigned.
    if (size <= 1 || size > INT32_MAX || !std::has_single_bit(static_cast<std::uint64_t>(size))) return std::nullopt;
    // These lists only show the planner the sizes and the alignment; they are dropped on return,
    // and later calls bring their own.
    Signal signal(static_cast<std::size_t>(size));
    Spectrum spectrum(static_cast<std::size_t>(size / 2 + 1));
    auto plan = std::make_unique<Plan>();
    {
        std::lock_guard lock(fftPlanning());
        // Aligned and out of place: FFTW's vector code runs only on aligned
        // lists, about five times as fast as on unaligned ones.
        const int length = static_cast<int>(size);
        plan->forward = fftwf_plan_dft_r2c_1d(length, signal.data(), complexData(spectrum), FFTW_ESTIMATE);
        plan->inverse = fftwf_plan_dft_c2r_1d(length, complexData(spectrum), signal.data(), FFTW_ESTIMATE);
    }
    // The lock has to be released by now: returning here destroys plan, whose destructor locks the
    // same non-recursive mutex and would otherwise deadlock.
    if (!plan->forward || !plan->inverse) return std::nullopt;
    return FFT(size, std::countr_zero(static_cast<std::uint64_t>(size)), std::move(plan));
}

LinAlg::FFT::FFT(std::int64_t size, std::int64_t log2Size, std::unique_ptr<Plan> plan)
    : size_(size), log2Size_(log2Size), plan_(std::move(plan)) {}
// The moves and the destructor are defaulted here because unique_ptr can destroy a Plan only where
// the type is complete.
LinAlg::FFT::FFT(FFT&&) noexcept = default;
LinAlg::FFT& LinAlg::FFT::operator=(FFT&&) noexcept = default;
LinAlg::FFT::~FFT() = default;

void LinAlg::FFT::forward(const Signal& signal, Spectrum& spectrum) const {
    assert(signal.size() == static_cast<std::size_t>(size_) && spectrum.size() == static_cast<std::size_t>(bins()));
    // An out-of-place forward transform of a real signal leaves its input
    // as it was.
    fftwf_execute_dft_r2c(plan_->forward, const_cast<float*>(signal.data()), complexData(spectrum));
}

// The inverse uses the spectrum as working space, so its contents are lost afterwards; pass a copy
// if they are still needed.
void LinAlg::FFT::transform(Spectrum& spectrum, Signal& signal) const {
    assert(signal.size() == static_cast<std::size_t>(size_) && spectrum.size() == static_cast<std::size_t>(bins()));
    fftwf_execute_dft_c2r(plan_->inverse, complexData(spectrum), signal.data());
    // FFTW does not normalise: at size 8, a sample of 0.5 sent forward and back returns as 4, and
    // the factor 1/8 restores it.
    const float scale = 1.0f / static_cast<float>(size_);
    for (float& value : signal) value *= scale;
}

// Multiplies the matrix by its own transpose, giving the dot product of every pair of rows. The
// rows (1, 2) and (3, 4) give 5, 11, 11, 25.
std::vector<float> LinAlg::gram(const std::vector<float>& matrix, std::int64_t rows, std::int64_t columns) {
    std::vector<float> result(
        static_cast<std::size_t>(std::max<std::int64_t>(rows, 0) * std::max<std::int64_t>(rows, 0)));
    // With 3 rows and no columns the result is nine zeros, the value of an empty sum.
    if (rows < 1 || columns < 1) return result;
    assert(matrix.size() >= static_cast<std::size_t>(rows * columns));
    const int a = blasCount(rows), b = blasCount(columns);
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, a, a, b, 1, matrix.data(), b, matrix.data(), b, 0,
                result.data(), a);
    return result;
}

// Multiplies the transpose of a by b, so the result is columns by columns. With a holding the rows
// (1, 2) and (3, 4) and b the identity, it is 1, 3, 2, 4.
std::vector<float> LinAlg::transposedProduct(const std::vector<float>& a, const std::vector<float>& b,
                                             std::int64_t rows, std::int64_t columns) {
    std::vector<float> result(
        static_cast<std::size_t>(std::max<std::int64_t>(columns, 0) * std::max<std::int64_t>(columns, 0)));
    if (rows < 1 || columns < 1) return result;
    assert(a.size() >= static_cast<std::size_t>(rows * columns) &&
           b.size() >= static_cast<std::size_t>(rows * columns));
    const int n = blasCount(rows), d = blasCount(columns);
    cblas_sgemm(CblasRowMajor, CblasTrans, CblasNoTrans, d, d, n, 1, a.data(), d, b.data(), d, 0, result.data(), d);
    return result;
}

// Gives one number per row: the rows (1, 2) and (3, 4) with the vector (1, 1) give 3 and 7.
std::vector<float> LinAlg::product(const std::vector<float>& matrix, std::int64_t rows, std::int64_t columns,
                                   const std::vector<float>& vector) {
    std::vector<float> result(static_cast<std::size_t>(std::max<std::int64_t>(rows, 0)));
    if (rows < 1 || columns < 1) return result;
    assert(matrix.size() >= static_cast<std::size_t>(rows * columns) &&
           vector.size() >= static_cast<std::size_t>(columns));
    const int m = blasCount(rows), n = blasCount(columns);
    cblas_sgemv(CblasRowMajor, CblasNoTrans, m, n, 1, matrix.data(), n, vector.data(), 1, 0, result.data(), 1);
    return result;
}

// Finds X with matrix * X = rightHandSide, all n by n and column-major. Both arguments have the
// same type, so swapping them compiles. For the diagonal matrix 2, 0, 0, 4 and the right-hand side
// 2, 4, 6, 8 the result is 1, 1, 3, 2.
std::optional<std::vector<float>> LinAlg::solvePositiveDefinite(const std::vector<float>& rightHandSide,
                                                                const std::vector<float>& matrix, std::int64_t n) {
    // The upper bound also keeps n * n within 64 bits.
    if (n <= 0 || n > INT32_MAX) return std::nullopt;
    const auto elements = static_cast<std::size_t>(n * n);
    if (rightHandSide.size() != elements || matrix.size() != elements) return std::nullopt;
    using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor>;
    // The Cholesky factorisation reads the lower triangle only, which for a
    // symmetric matrix is the whole of it.
    const Eigen::LLT<Matrix, Eigen::Lower> factor(Eigen::Map<const Matrix>(matrix.data(), n, n));
    // Factorisation fails when the matrix is not positive definite, and the caller then gets no
    // result.
    if (factor.info() != Eigen::Success) return std::nullopt;
    std::vector<float> solved(elements);
    Eigen::Map<Matrix>(solved.data(), n, n) = factor.solve(Eigen::Map<const Matrix>(rightHandSide.data(), n, n));
    return solved;
}

} // namespace tarnix
