#pragma once

#include <optional>
#include <stop_token>
#include <vector>

#include "core/indexing/indexer.h"

namespace tarnix {

// The speaker stage: who speaks when in a clip, by the diarizer over the
// clip's 16 kHz audio, stored as the clip's speaker turns. Nothing at all
// happens without a speaker analyzer.

// Queues the clips not waiting already and starts the pump unless it runs.
void enqueueSpeakers(Indexer& indexer, const std::vector<ClipID>& clips);
void pumpSpeakers(Indexer& indexer, std::stop_token stop);

// Loads, claims, diarizes and releases one clip; a clip another indexer
// holds is left to it. Afterwards the analysis audio the audio stage kept
// for this stage is removed, whatever the outcome.
void speakerClip(Indexer& indexer, ClipID id, std::stop_token stop = {});

// The stage proper on a claimed clip. Never throws: every failure ends in
// the clip's speaker state, and a stop request leaves the clip for a later
// run. False when a studio that took no writes sent the clip back to the
// speaker queue.
bool speakersOfClip(Indexer& indexer, const Clip& clip, const SpeakerAnalyzer& analyzer, std::stop_token stop = {});

// The clip's samples at 16 kHz: the analysis audio when it is there at that
// rate, else decoded afresh from the clip's file or, when that cannot be
// read, from its audio proxy. Nothing when the media has no audio.
std::optional<std::vector<float>> speakerAudio(Indexer& indexer, const Clip& clip);

} // namespace tarnix
