#include "core/studio/index_invalidation.h"

namespace tarnix {

void invalidateIndex(Studio& studio) {
    indexLoader(studio).markStale();
    ++studio.indexGeneration;
    if (studio.onIndexChanged) studio.onIndexChanged();
}

} // namespace tarnix
