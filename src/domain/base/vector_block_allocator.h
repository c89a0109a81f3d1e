#pragma once

#include <cstddef>
#include <new>

namespace tarnix {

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

    // Blocks from this size up are mapped in whole huge pages; smaller ones
    // share the heap's pages.
    static constexpr std::size_t hugePage = std::size_t{2} << 20;

    float* allocate(std::size_t n);
    void deallocate(float* block, std::size_t n);
    // Left unset: a load writes every value before anything reads it, and
    // setting gigabytes to zero first would cost a pass of its own.
    void construct(float* value) noexcept { ::new (static_cast<void*>(value)) float; }
    bool operator==(const VectorBlockAllocator&) const = default;
};

} // namespace tarnix
