#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace tarnix {

// Single-precision numeric helpers shared by search, labels, faces and clip
// sync. Matrices are flat lists; each call works on its own copies.
struct LinAlg {
    LinAlg() = delete;

    // Where transforms read and write: aligned for the vector instructions the
    // transform set-up was made for. A caller makes its lists once and reuses
    // them for every transform.
    template <class T>
    struct AlignedAllocator {
        using value_type = T;
        static constexpr std::align_val_t alignment{64};

        AlignedAllocator() = default;
        template <class U>
        AlignedAllocator(const AlignedAllocator<U>&) noexcept {}

        T* allocate(std::size_t count) { return static_cast<T*>(::operator new(count * sizeof(T), alignment)); }
        void deallocate(T* pointer, std::size_t) noexcept { ::operator delete(pointer, alignment); }

        template <class U>
        bool operator==(const AlignedAllocator<U>&) const noexcept {
            return true;
        }
    };
    using Signal = std::vector<float, AlignedAllocator<float>>;
    using Spectrum = std::vector<std::complex<float>, AlignedAllocator<std::complex<float>>>;

    // A transform length's set-up, costly to make, so made once and reused
    // for many transforms. Transforms of real signals only, the half spectrum
    // holding all there is of theirs. Executing is safe from several threads
    // at once: every list belongs to the caller.
    class FFT {
    public:
        // Nothing unless size is a power of two above 1.
        static std::optional<FFT> create(std::int64_t size);

        FFT(FFT&&) noexcept;
        FFT& operator=(FFT&&) noexcept;
        ~FFT();

        std::int64_t size() const { return size_; }
        std::int64_t log2Size() const { return log2Size_; }
        // Bins 0 to size() / 2: the rest mirror them as complex conjugates.
        std::int64_t bins() const { return size_ / 2 + 1; }

        // The unscaled forward transform of a signal of size() samples into
        // a spectrum of bins() bins. The signal is left as it was.
        void forward(const Signal& signal, Spectrum& spectrum) const;
        // The inverse transform, scaled by 1/size(), so that forward followed
        // by transform returns the signal. The spectrum is used up on the way.
        void transform(Spectrum& spectrum, Signal& signal) const;

    private:
        struct Plan;
        FFT(std::int64_t size, std::int64_t log2Size, std::unique_ptr<Plan> plan);

        std::int64_t size_;
        std::int64_t log2Size_;
        std::unique_ptr<Plan> plan_;
    };

    // X·Xᵀ of the rows × columns matrix X (row-major): element (i, j) is the
    // dot product of rows i and j. Zeros when either count is below 1.
    static std::vector<float> gram(const std::vector<float>& matrix, std::int64_t rows, std::int64_t columns);

    // Aᵀ·B of two rows × columns matrices (row-major), columns × columns.
    static std::vector<float> transposedProduct(const std::vector<float>& a, const std::vector<float>& b,
                                                std::int64_t rows, std::int64_t columns);

    // M·x of the rows × columns matrix M (row-major) and a vector of columns
    // elements.
    static std::vector<float> product(const std::vector<float>& matrix, std::int64_t rows, std::int64_t columns,
                                      const std::vector<float>& vector);

    // X with A·X = B for the symmetric positive-definite A, both n × n and
    // read column-major (so with B given row-major the answer read row-major
    // is B·A⁻¹). Nothing when A is not positive definite or a list is not of
    // n² elements.
    static std::optional<std::vector<float>> solvePositiveDefinite(const std::vector<float>& rightHandSide,
                                                                   const std::vector<float>& matrix, std::int64_t n);
};

} // namespace tarnix
