#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_set>

#include "core/indexing/indexer.h"
#include "domain/footage/failed_clip.h"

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
// the stop. Returns when the queue is empty or the stop is requested. With
// `suspects`, the stage's suspects wait as runsAlone says, the clips behind
// them going first.
void drainQueue(Indexer& indexer, std::deque<ClipID> Indexer::State::*queue,
                std::optional<ClipID> Indexer::State::*current, void (*stage)(Indexer&, ClipID, std::stop_token),
                std::stop_token stop, std::optional<FailedClip::Stage> suspects = std::nullopt);

// How often a pump left with suspects that must wait looks again.
inline constexpr std::chrono::milliseconds suspectPoll{100};

// The clips that may have ended a process as that stage read them, which
// run it alone.
std::unordered_set<ClipID> Indexer::State::*suspectsOf(FailedClip::Stage stage);

// Whether a suspect of the stage may start now: nothing under way in any
// stage, and nothing queued in another but proxies and the suspects of a
// stage that gives way to it (the pictures' to the faces', both to the
// sound's), so that suspects of two stages never wait for each other.
bool quietForSuspect(const Indexer::State& state, FailedClip::Stage stage);

// Whether a suspect of the sound or the faces is under way, beside which
// nothing starts.
bool suspectUnderWay(const Indexer::State& state);

// A suspect's run ends once that stage is done or failed, or its row is
// gone; paused, held back, stopped or waiting for its file, it is still
// under way and runs alone again when taken up.
void endSuspectRun(Indexer& indexer, ClipID id, FailedClip::Stage stage);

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
