#pragma once

#include <stop_token>

#include "core/indexing/indexer.h"

namespace tarnix {

// Turns one clip into frame vectors, shots, shot attributes and labels,
// holding the clip's claim throughout and keeping its row resumable at
// every checkpoint. True when the clip went through to its end (an
// audio-only clip included); false when it was skipped, put back at the
// front of the queue (paused), left for a resume (its file out of reach,
// or a stop request) or failed, which its row and a failed event record.
// Never throws.
bool indexVisual(Indexer& indexer, ClipID id, std::stop_token stop = {});

} // namespace tarnix
