#pragma once

#include <cstdint>

namespace tarnix {

class Studio;

// The words every area uses to tell the search area its index changed; the
// search area defines them.

// After a change to data the index holds: the next load rebuilds.
void markIndexStale(Studio& studio);

// After a change to the projects in search or to their indexed shots: marks
// the search index stale so that the next search rebuilds it, raises the
// index generation and then tells the windows.
void invalidateIndex(Studio& studio);

// After a change the index already shows, or that its next load finds by
// itself: raises the index generation and then tells the windows.
void announceIndexChange(Studio& studio);

// Raised right before the windows are told the index changed, so that what
// was derived under an older one can be told apart.
std::int64_t indexGeneration(const Studio& studio);

} // namespace tarnix
