#pragma once

#include <exception>
#include <optional>
#include <stop_token>

#include "core/indexing/indexer.h"
#include "domain/base/id.h"

namespace tarnix {

// The hold an error of a clip's work means, if any: the store gave up
// waiting for another connection's lock (busy), or the disk had no room
// for a database write (diskFull). Any other error is the clip's own.
std::optional<StudioHold> studioHold(std::exception_ptr error);

// A clip's work met a hold: the clip goes back to the front of the visual
// queue, unfailed, and its lane waits before the queue is taken again, from
// one second, twice as long each time while the hold lasts, at most
// sixteen. The first clip of a hold logs it; a full disk is also told to the
// user through the progress, in one sentence. Returns early when stopped.
void waitOutHold(Indexer& indexer, ClipID id, StudioHold hold, std::exception_ptr error, std::stop_token stop);

// A write of the indexer went through: a hold there was is over, and the
// log says so.
void holdLifted(Indexer& indexer);

} // namespace tarnix
