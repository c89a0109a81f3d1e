#include "core/search/search_state.h"

#include "core/search/index_refresh.h"
#include "core/studio/studio.h"

namespace tarnix {

IndexLoader& indexLoader(Studio& studio) {
    std::unique_ptr<IndexLoader>& loader = studio.search.loader;
    if (!loader) {
        loader = std::make_unique<IndexLoader>();
        // The loader lives and dies with the studio, so it may hold it.
        loader->build = [&studio](const std::vector<ProjectID>& projects) { return reloadIndex(studio, projects); };
    }
    return *loader;
}

const SearchIndex& searchIndex(const Studio& studio) { return studio.search.index; }

void forgetDuplicatePreference(Studio& studio) { studio.search.searchCaches.duplicatePreference.reset(); }

void dropSearchCaches(Studio& studio) {
    // A load reading ahead may have read before this change.
    if (studio.search.loader && studio.search.loader->loadingAhead()) studio.search.loader->markStale();
    studio.search.searchCaches.drop(static_cast<std::int64_t>(studio.search.index.size()));
    ++studio.search.indexChanges;
}

} // namespace tarnix
