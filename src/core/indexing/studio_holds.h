#pragma once

#include <deque>
#include <exception>
#include <optional>
#include <stop_token>

#include "core/indexing/indexer.h"
#include "domain/base/id.h"

namespace tarnix {

// The one rule every indexing stage (pictures, speech and sounds, faces,
// speakers, proxies) keeps for a studio that takes no writes for a while:
// the clip is not at fault, so it is neither failed nor dropped, but goes
// back to the front of its stage's queue and is tried again once the lock
// or the space is back.

// The hold an error of a clip's work means, if any: the store gave up
// waiting for another connection's lock (busy), or a disk had no room for a
// write of the database or of a file indexing makes (diskFull). Any other
// error is the clip's own.
std::optional<StudioHold> studioHold(std::exception_ptr error);

// A clip's work met a hold: the clip goes back to the front of the stage's
// queue, unfailed, and its lane waits before the queue is taken again, from
// one second, twice as long each time while the hold lasts, at most
// sixteen. The first clip of a hold logs it; a full disk is also told to the
// user through the progress, in one sentence. Returns early when stopped.
void waitOutHold(Indexer& indexer, std::deque<ClipID> Indexer::State::*queue, ClipID id, StudioHold hold,
                 std::exception_ptr error, std::stop_token stop);

// Waits out the error's hold as above and answers true, or answers false
// for an error that is the clip's own, which the stage then handles.
bool heldBack(Indexer& indexer, std::deque<ClipID> Indexer::State::*queue, ClipID id, std::exception_ptr error,
              std::stop_token stop);

// A write of the indexer went through: a hold there was is over, and the
// log says so.
void holdLifted(Indexer& indexer);

enum class StageClaim { taken, heldElsewhere, heldBack };

// Claims a clip for a stage. A hold on the way is waited out and the clip
// queued again (heldBack); any other store failure counts as another
// process holding the clip.
StageClaim claimForStage(Indexer& indexer, std::deque<ClipID> Indexer::State::*queue, ClipID id, std::stop_token stop);

// Whether a clip held elsewhere is held by another claimant of this process
// (the sync stage writing its offsets), which lets go within moments: then
// it waits a moment before answering, and the stage queues the clip again
// rather than leave it to the next launch. Returns early when stopped.
bool heldInThisProcessAwhile(Indexer& indexer, ClipID id, std::stop_token stop);

} // namespace tarnix
