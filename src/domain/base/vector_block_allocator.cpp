#include "domain/base/vector_block_allocator.h"

#include <sys/mman.h>

#include <cstdint>

namespace tarnix {

namespace {

std::size_t roundedUp(std::size_t bytes) {
    constexpr std::size_t page = VectorBlockAllocator::hugePage;
    return (bytes + page - 1) / page * page;
}

} // namespace

float* VectorBlockAllocator::allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(float);
    if (bytes < hugePage) return static_cast<float*>(::operator new(bytes));
    const std::size_t size = roundedUp(bytes);
    // Mapped one huge page larger, then trimmed to a huge-page boundary at
    // both ends, as only whole aligned huge pages can back it.
    void* mapped = mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto* start = static_cast<char*>(mapped);
    const std::size_t head = (hugePage - reinterpret_cast<std::uintptr_t>(start) % hugePage) % hugePage;
    if (head > 0) munmap(start, head);
    munmap(start + head + size, hugePage - head);
    // Without huge pages on offer the block still works on small ones.
    madvise(start + head, size, MADV_HUGEPAGE);
    return reinterpret_cast<float*>(start + head);
}

void VectorBlockAllocator::deallocate(float* block, std::size_t n) {
    const std::size_t bytes = n * sizeof(float);
    if (bytes < hugePage) {
        ::operator delete(block);
        return;
    }
    munmap(block, roundedUp(bytes));
}

} // namespace tarnix
