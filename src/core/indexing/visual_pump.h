#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "core/indexing/indexer.h"

namespace tarnix {

// Starts the visual pump on a thread of its own unless it runs; the running
// pump takes clips queued meanwhile.
void startVisualPump(Indexer& indexer);

// Drains the visual queue: waits while indexing is paused, seeds the rates
// and tunes the lanes for the drive, probes the queued clips whose duration
// is unknown, then keeps up to the tuner's lane count of clips in the visual
// stage, chaining each finished clip to the audio and face queues. Ends by
// recording the run's timings and, with no work left, telling listeners the
// indexer is idle. A stop request lets the running lanes stop and starts
// no more.
void pumpVisual(Indexer& indexer, std::stop_token stop);

// Probes, in parallel, the queued clips whose duration is still unknown,
// stores what it learns and counts the footage of the queued clips. A stop
// request starts no further probe.
void probeQueued(Indexer& indexer, std::stop_token stop = {});

// The file's probe, or nothing when it cannot be opened or probed.
std::optional<ClipProbe> probeClip(Indexer& indexer, const Clip& clip);

// One lane's work: the visual stage of the clip, then its audio and face
// work when the stage completed.
void runLane(Indexer& indexer, ClipID id, std::stop_token stop);

// The two timing rows of a run: "index_visual" with "dur=<footage>
// lanes=<n>", which later runs seed their rates from, and "index_stages"
// with the stages text. The footage is what the run decoded, taken when the
// run ended, since a new run may have reset the counters by the time these
// are written. Failures are dropped.
void recordRunTimings(StudioStore& store, double elapsedSeconds, double footage, std::int64_t lanes,
                      const std::string& stages);

} // namespace tarnix
