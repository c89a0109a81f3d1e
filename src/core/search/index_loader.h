#pragma once

#include <cstdint>

namespace tarnix {

// Decides when the in-memory search index must be rebuilt. Whoever changes
// the projects in search or their indexed shots marks it stale, so the next
// search rebuilds. Loading itself (the loaded projects, the running load and
// its build step) comes with the search index.
struct IndexLoader {
    bool stale = true;
    std::int64_t epoch = 0;

    void markStale() {
        stale = true;
        ++epoch;
    }
};

} // namespace tarnix
