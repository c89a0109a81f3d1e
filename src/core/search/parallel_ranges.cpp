/*
 * Splits the indices below count into adjoining, near-equal ranges and runs the body on them in
 * parallel, the calling thread taking the first.
 */
#include "core/search/parallel_ranges.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace tarnix {

namespace {

std::atomic<std::size_t> threadCount{std::max(1u, std::thread::hardware_concurrency())};

} // namespace

std::size_t searchThreads() { return threadCount.load(); }

void setSearchThreads(std::size_t threads) { threadCount = std::max<std::size_t>(threads, 1); }

void forEachRange(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& body) {
    // With count 1000, grain 300 and 8 threads this gives min(8, 3) = 3 ranges: 0-333, 333-666 and
    // 666-1000.
    const std::size_t ranges =
        std::min(searchThreads(), std::max<std::size_t>(count / std::max<std::size_t>(grain, 1), 1));
    if (ranges <= 1) {
        if (count > 0) body(0, count);
        return;
    }
    std::vector<std::exception_ptr> errors(ranges);
    {
        // Leaving this block joins the threads, so errors is read only after the last write to it.
        std::vector<std::jthread> threads;
        threads.reserve(ranges - 1);
        const auto run = [&](std::size_t r) {
            try {
                body(count * r / ranges, count * (r + 1) / ranges);
            } catch (...) {
                errors[r] = std::current_exception();
            }
        };
        for (std::size_t r = 1; r < ranges; ++r) threads.emplace_back(run, r);
        run(0);
    }
    // When several ranges fail, the error of the lowest one is thrown.
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

} // namespace tarnix
