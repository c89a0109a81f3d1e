#pragma once

#include "core/indexing/index_event.h"

namespace tarnix {

class Studio;

// Whether the service acts on the event at all; the others (starts,
// progress, failures) are for the windows alone.
bool followsIndexEvent(const IndexEvent& event);

// The service's follow-up to one event of its indexer, on the main thread,
// in the order the events came. A clip that finished a stage is folded into
// the search index a quarter second after the first of a burst, in one
// fold for all of them; a clip whose pictures were indexed is queued for
// its camera movement, and the movement backfill runs whenever the proxy
// pump falls idle. When the indexer falls idle, voices and faces are
// matched to people again (only while faces are on), rerank frames are
// brought up to date and what is waiting is folded in; once it is, an
// index gone stale is reloaded and the projects of the clips whose pictures
// or sound were indexed since the last idle go to preparation. Never
// throws.
void handleIndexEvent(Studio& studio, const IndexEvent& event);

} // namespace tarnix
