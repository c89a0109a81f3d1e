#pragma once

#include <stop_token>
#include <vector>

#include "core/indexing/indexer.h"
#include "domain/footage/shot.h"

namespace tarnix {

// The face stage: a few pictures of every shot of a clip, the faces the
// analyzer finds in them stored with their embeddings, with the outcome on
// the clip row, in the run's counters, a timing row and the events. Whether
// faces are wanted is for those who queue clips here.

void startFacePump(Indexer& indexer);
void pumpFaces(Indexer& indexer, std::stop_token stop);

// One clip, claimed for the stage's length. Never throws; a stop request
// ends it at the next picture and leaves the clip for a later run.
void indexFaces(Indexer& indexer, ClipID id, std::stop_token stop = {});

// The times pictures are taken at, ascending and without repeats: each
// shot's keyframe and its thirds unless within 0.2 s of the keyframe; a
// photo once at 0.
std::vector<double> faceTimes(const std::vector<Shot>& shots, MediaKind kind);

} // namespace tarnix
