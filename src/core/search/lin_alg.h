#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarnix {

// Single-precision numeric helpers shared by search, labels, faces and clip
// sync. Matrices are flat lists; each call works on its own copies.
struct LinAlg {
    LinAlg() = delete;

    // A transform length's set-up, costly to make, so made once and reused
    // for many transforms. Executing is safe from several threads at once.
    class FFT {
    public:
        // Nothing unless size is a power of two above 1.
        static std::optional<FFT> create(std::int64_t size);

        FFT(FFT&&) noexcept;
        FFT& operator=(FFT&&) noexcept;
        ~FFT();

        std::int64_t size() const { return size_; }
        std::int64_t log2Size() const { return log2Size_; }

        // The complex forward transform of a split signal in place, unscaled.
        // Both lists hold exactly size() elements.
        void forward(std::vector<float>& real, std::vector<float>& imaginary) const;
        // The inverse transform in place, scaled by 1/size(), so that forward
        // followed by transform returns the signal.
        void transform(std::vector<float>& real, std::vector<float>& imaginary) const;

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
