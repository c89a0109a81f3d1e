#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "domain/footage/frame_matrix.h"

namespace tarnix {

// Takes the system's pages for fresh frame blocks on a few threads, in the
// order one reader fills them, ahead of it. On a virtual machine the first
// touch of a page the host has not yet backed costs far more than reading
// the studio (about 0.15 GB/s a thread where the file reads at several),
// and those costs overlap across threads. Writes nothing into the blocks,
// so the reader may fill one while it is being taken; each block's owner is
// kept until its pages are taken, as freeing it then would hand its
// addresses to another mapping.
class FramePagesAhead {
public:
    struct Block {
        std::shared_ptr<const FrameMatrix> owner;
        std::span<float> values;
    };

    explicit FramePagesAhead(std::vector<Block> blocks);
    // Stops at the next block and waits for the threads.
    ~FramePagesAhead();
    FramePagesAhead(const FramePagesAhead&) = delete;
    FramePagesAhead& operator=(const FramePagesAhead&) = delete;

private:
    void take();

    std::vector<Block> blocks_;
    std::atomic<std::size_t> next_ = 0;
    std::atomic<bool> stopped_ = false;
    std::vector<std::thread> threads_;
};

} // namespace tarnix
