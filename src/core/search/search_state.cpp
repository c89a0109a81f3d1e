#include "core/search/search_state.h"

#include "core/studio/studio.h"

namespace tarnix {

const SearchIndex& searchIndex(const Studio& studio) { return studio.search.index; }

void forgetDuplicatePreference(Studio& studio) { studio.search.searchCaches.duplicatePreference.reset(); }

void dropSearchCaches(Studio& studio) {
    // A load reading ahead may have read before this change.
    if (studio.search.loader && studio.search.loader->loadingAhead()) studio.search.loader->markStale();
    studio.search.searchCaches.drop(static_cast<std::int64_t>(studio.search.index.size()));
    ++studio.search.indexChanges;
}

} // namespace tarnix
