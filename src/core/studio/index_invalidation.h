#pragma once

#include "core/studio/studio.h"

namespace tarnix {

// After a change to the projects in search or to their indexed shots: marks
// the search index stale so that the next search rebuilds it, raises the
// index generation and then tells the windows.
void invalidateIndex(Studio& studio);

} // namespace tarnix
