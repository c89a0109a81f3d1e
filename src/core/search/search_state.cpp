/*
 * Creates the state that searches share and discards what they derived from the index once it
 * changes.
 */
#include "core/search/search_state.h"

#include "core/search/index_loader.h"
#include "core/search/query_vector_cache.h"
#include "core/search/search_caches.h"
#include "core/search/search_index.h"
#include "core/studio/studio.h"

namespace tarnix {

// The loader is left unset here, which is why dropSearchCaches tests it before use.
SearchState::SearchState()
    : index(std::make_unique<SearchIndex>()), queryVectors(std::make_unique<QueryVectorCache>()),
      rerankQueryVectors(std::make_unique<QueryVectorCache>()), searchCaches(std::make_unique<SearchCaches>()) {}

// Defined here because the unique_ptr members can be destroyed only where the types they hold are
// complete.
SearchState::~SearchState() = default;

const SearchIndex& searchIndex(const Studio& studio) { return *studio.search.index; }

void forgetDuplicatePreference(Studio& studio) { studio.search.searchCaches->duplicatePreference.reset(); }

void dropSearchCaches(Studio& studio) {
    // A load reading ahead may have read before this change.
    if (studio.search.loader && studio.search.loader->loadingAhead()) studio.search.loader->markStale();
    studio.search.searchCaches->drop(static_cast<std::int64_t>(studio.search.index->size()));
    ++studio.search.indexChanges;
}

} // namespace tarnix
