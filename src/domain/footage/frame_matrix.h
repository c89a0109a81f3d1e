#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "domain/base/vector_block_allocator.h"

namespace tarnix {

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
