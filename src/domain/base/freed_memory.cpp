#include "domain/base/freed_memory.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNIX_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARNIX_SANITIZED_HEAP 1
#endif
#endif

namespace tarnix {

namespace {

constexpr std::chrono::milliseconds trimSpacing = std::chrono::minutes(1);

} // namespace

bool releaseFreedMemory() {
    using Clock = std::chrono::steady_clock;
    // Milliseconds of the steady clock at the last trim; none yet below 0.
    static std::atomic<std::int64_t> lastTrim{-1};
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    std::int64_t last = lastTrim.load();
    if (last >= 0 && now - last < trimSpacing.count()) return false;
    // One caller of several at once trims.
    if (!lastTrim.compare_exchange_strong(last, now)) return false;
#ifndef TARNIX_SANITIZED_HEAP
    // A sanitizer brings its own allocator; the system allocator's arenas
    // are then never set up, and trimming them reads through null pointers.
    ::malloc_trim(0);
#endif
    return true;
}

} // namespace tarnix
