#include "store/internal/frame_pages_ahead.h"

#include <sys/mman.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace tarnix {

namespace {

// Past four threads the host took pages no faster in a full-scale load, and
// the rest of the cores stay free for the application.
std::size_t pagesAheadThreads() { return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4); }

} // namespace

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
        if (block.values.size_bytes() >= VectorBlockAllocator::hugePage)
            madvise(block.values.data(), block.values.size_bytes(), MADV_POPULATE_WRITE);
        block.owner.reset();
    }
}

} // namespace tarnix
