#include "core/studio/index_invalidation.h"
#include "core/search/search_state.h"

namespace tarnix {

void invalidateIndex(Studio& studio) {
    indexLoader(studio).markStale();
    ++studio.search.indexGeneration;
    if (studio.onIndexChanged) studio.onIndexChanged();
}

} // namespace tarnix
