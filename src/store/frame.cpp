#include "store/frame.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>
#include <utility>

#include "store/internal/frame_pages_ahead.h"

namespace tarnix {

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;

// Past four threads the host took pages no faster in a full-scale load, and
// the rest of the cores stay free for the application.
std::size_t pagesAheadThreads() { return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4); }

std::size_t roundedUp(std::size_t bytes) { return (bytes + hugePage - 1) / hugePage * hugePage; }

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

FramePagesAhead::FramePagesAhead(std::vector<Block> blocks) : blocks_(std::move(blocks)) {
    const std::size_t threads = std::min(pagesAheadThreads(), blocks_.size());
    for (std::size_t i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this] { take(); });
        } catch (const std::system_error&) {
            // Fewer threads only leave more pages to the reader's faults.
            break;
        }
    }
}

FramePagesAhead::~FramePagesAhead() {
    stopped_ = true;
    for (std::thread& thread : threads_) thread.join();
}

void FramePagesAhead::take() {
    for (std::size_t i = next_++; i < blocks_.size() && !stopped_; i = next_++) {
        Block& block = blocks_[i];
        // A small block shares its pages with the heap, which took them
        // before. A system without the advice leaves the pages to the
        // reader's faults.
        if (block.values.size_bytes() >= hugePage)
            madvise(block.values.data(), block.values.size_bytes(), MADV_POPULATE_WRITE);
        block.owner.reset();
    }
}

} // namespace tarnix
