#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "core/indexing/indexer.h"
#include "domain/footage/transcript.h"

namespace tarnix {

// The audio stage: a clip's sound decoded once into 16 kHz analysis audio,
// then its sound events, its transcript in the language in force for its
// project with sentence vectors, the shots of a sound-only clip, every
// shot's loudness and the compact audio proxy, with the outcome on the clip
// row, in the run's counters, a timing row and the events.

// Starts the audio pump unless it runs.
void startAudioPump(Indexer& indexer);
// Drains the audio queue, several clips at once, each on its own thread.
// Waits while indexing is paused whenever no clip is in the stage, and reads
// the pause before every further start. Ends, once every clip it started has
// ended, with the idle ending of the pumps.
void pumpAudio(Indexer& indexer, std::stop_token stop);

// How many clips the audio stage may hold at once: the cores left by the
// visual lanes that are busy or about to be, at least 1.
std::int64_t audioLanes(const Indexer::State& state, std::int64_t cores);

// Puts a clip whose claim must be tried again at the back of the queue,
// unless it waits there already; opens no run and adds to no total.
void enqueueAudioClip(Indexer& indexer, ClipID id);

// One clip, claimed for the stage's length. Never throws: every failure
// ends in the clip's audio state. A stop request ends the clip's hearing
// within about a second and leaves it for a later run.
void indexAudio(Indexer& indexer, ClipID id, std::stop_token stop = {});

// Per segment, the larger of its timed words and the pieces of its text.
std::int64_t wordCount(const std::vector<TranscriptSegment>& segments);

} // namespace tarnix
