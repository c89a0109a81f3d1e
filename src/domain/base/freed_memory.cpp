#include "domain/base/freed_memory.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNIX_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARNIX_SANITIZED_HEAP 1
#endif
#endif

namespace tarnix {

// A sanitizer brings its own allocator; the system allocator's arenas are
// then never set up, and trimming them reads through null pointers.
void releaseFreedMemory() {
#ifndef TARNIX_SANITIZED_HEAP
    ::malloc_trim(0);
#endif
}

} // namespace tarnix
