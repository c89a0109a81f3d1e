#pragma once

#include <chrono>

#include "core/indexing/indexer.h"

namespace tarnix {

// Other processes take a claim whose heartbeat is older than a minute, so
// three beats fit in that time.
inline constexpr std::chrono::seconds heartbeatPeriod{20};

// Keeps every claim of this process alive until the last pump ends; a
// second start while it runs changes nothing. The proxy pump claims nothing
// and does not start it.
void startHeartbeat(Indexer& indexer);

// How the visual, audio, face and speaker pumps end: the pump's flag goes
// down and, when that leaves no work pending, the heartbeat stops and the
// listeners hear that the indexer is idle.
void endPump(Indexer& indexer, bool Indexer::State::*running);

} // namespace tarnix
