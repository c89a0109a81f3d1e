#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace tarnix {

// One sampled frame crop of a clip and its vector, as the frame store keeps
// it. Only crops 0 to 255 survive storage.
struct Frame {
    double time = 0; // seconds from the clip start
    std::int64_t crop = 1; // 1 is the centre crop
    std::vector<float> embedding; // 768 values

    bool operator==(const Frame&) const = default;
};

// Allocates blocks of vector values (frame matrices, the search index's mean
// vectors), huge pages for the large ones where the system offers them: a
// load fills gigabytes at once, and taking them in 4 KiB page faults costs
// more than reading the studio.
struct VectorBlockAllocator {
    using value_type = float;
    template <class U>
    struct rebind {
        using other = VectorBlockAllocator;
    };

    float* allocate(std::size_t n);
    void deallocate(float* block, std::size_t n);
    // Left unset: a load writes every value before anything reads it, and
    // setting gigabytes to zero first would cost a pass of its own.
    void construct(float* value) noexcept { ::new (static_cast<void*>(value)) float; }
    bool operator==(const VectorBlockAllocator&) const = default;
};

// The sampled frames of one clip as one block, a row per frame in time
// order (equal times by crop): row i's vector is the `width` floats from
// values[i * width]. Built once by a load, then shared read-only between
// threads, so that a search index holds its frames without copying them.
struct FrameMatrix {
    static constexpr std::size_t width = 768;

    std::vector<double> times;
    std::vector<std::uint8_t> crops;
    std::vector<float, VectorBlockAllocator> values;

    std::size_t rows() const { return times.size(); }
    std::span<const float> embedding(std::size_t row) const { return {values.data() + row * width, width}; }
};

// A run of rows of a clip's frame matrix: the frames inside one shot.
struct FrameRows {
    std::shared_ptr<const FrameMatrix> matrix;
    std::size_t begin = 0;
    std::size_t end = 0;

    std::size_t size() const { return end - begin; }
    bool empty() const { return begin == end; }
    // The frame at position i of the run, from 0.
    double time(std::size_t i) const { return matrix->times[begin + i]; }
    std::int64_t crop(std::size_t i) const { return matrix->crops[begin + i]; }
    std::span<const float> embedding(std::size_t i) const { return matrix->embedding(begin + i); }
};

} // namespace tarnix
