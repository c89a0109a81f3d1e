#pragma once

#include <chrono>
#include <stop_token>

#include "core/indexing/indexer.h"

namespace tarnix {

// Pausing is a setting of the studio, not of a process, so every indexer of
// every process obeys it; each reads it afresh at its checkpoints.

// The setting as stored now (a failed read counts as not paused); a change
// from the last value read is logged once, however many threads poll.
bool refreshPaused(Indexer& indexer);

// Returns once indexing is not paused, reading the setting every half
// second, or at once when the stop is requested; gives the time waited.
std::chrono::steady_clock::duration waitWhilePaused(Indexer& indexer, std::stop_token stop);

} // namespace tarnix
