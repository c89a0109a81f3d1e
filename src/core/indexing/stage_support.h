#pragma once

#include <deque>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "core/indexing/indexer.h"

namespace tarnix {

// What the visual, audio, face, speaker and proxy stages share.

// Starts a pump on a thread of its own unless its flag says one runs; the
// running pump takes clips queued meanwhile. The flag goes up here, under
// the indexer's lock, so two callers never start two pumps.
void startPump(Indexer& indexer, bool Indexer::State::*running, std::optional<std::jthread> Indexer::State::*thread,
               void (*pump)(Indexer&, std::stop_token));

// Whether clips were queued after the pump found its queue empty but
// before its flag went down, so that they started no pump: the ending pump
// raises the flag again and takes them, unless a new pump has started.
bool resumedAfterEnding(Indexer& indexer, bool Indexer::State::*running, std::deque<ClipID> Indexer::State::*queue,
                        std::stop_token stop);

// Drains one queue a clip at a time: waits while indexing is paused, takes
// the first clip, marks it current while the stage works on it, handing it
// the stop. Returns when the queue is empty or the stop is requested.
void drainQueue(Indexer& indexer, std::deque<ClipID> Indexer::State::*queue,
                std::optional<ClipID> Indexer::State::*current, void (*stage)(Indexer&, ClipID, std::stop_token),
                std::stop_token stop);

void emitProgress(Indexer& indexer);

// The clip's row; none when it is gone or the store cannot be read, and the
// stage leaves the clip for a later pass.
std::optional<Clip> clipQuietly(Indexer& indexer, ClipID id);

// The clip's file was out of reach when a stage wanted it: the clip waits
// for the file, and is shown so, until it is queued for a stage again.
void awaitFile(Indexer& indexer, ClipID id);

// An unreleased claim lapses a minute after its last heartbeat, so a failed
// release is dropped.
void releaseClaim(Indexer& indexer, ClipID id);

// Where the decoded 16 kHz analysis audio of a clip lies.
std::filesystem::path analysisAudio(const Indexer& indexer, ClipID id);

} // namespace tarnix
