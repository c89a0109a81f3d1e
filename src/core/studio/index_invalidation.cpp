/*
 * Raises a generation counter and then calls onIndexChanged if it is set; invalidateIndex marks
 * the index stale first, so the callback runs after both.
 */
#include "core/studio/index_invalidation.h"
#include "core/search/search_state.h"
#include "core/studio/studio.h"

namespace tarnix {

void invalidateIndex(Studio& studio) {
    markIndexStale(studio);
    announceIndexChange(studio);
}

void announceIndexChange(Studio& studio) {
    ++studio.search.indexGeneration;
    if (studio.onIndexChanged) studio.onIndexChanged();
}

std::int64_t indexGeneration(const Studio& studio) { return studio.search.indexGeneration; }

} // namespace tarnix
