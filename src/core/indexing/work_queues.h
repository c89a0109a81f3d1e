#pragma once

#include <vector>

#include "core/indexing/indexer.h"

namespace tarnix {

// Queuing for a stage: clips already waiting for it are left out, the rest
// raise the run's total for the stage, and work queued while nothing is
// pending starts a new run. With `front` the clips go ahead of the waiting
// ones, in their given order. Queuing visual work starts the visual pump
// unless it runs.
void enqueue(Indexer& indexer, const std::vector<ClipID>& clips, bool front = false);
void enqueueAudio(Indexer& indexer, const std::vector<ClipID>& clips, bool front = false);
// Nothing without a face analyzer.
void enqueueFaces(Indexer& indexer, const std::vector<ClipID>& clips);
// Nothing without a frame encoder; proxies alone never open a run.
void enqueueProxy(Indexer& indexer, const std::vector<ClipID>& clips);

// Faces switched off: the face and speaker queues are dropped, while a clip
// a stage has already begun is finished.
void cancelFaces(Indexer& indexer);

} // namespace tarnix
