#pragma once

#include <vector>

#include "core/indexing/frame_crops.h"
#include "core/indexing/indexer.h"
#include "store/frame.h"
#include "store/shots.h"

namespace tarnix {

// The frame index of one clip as its visual stage builds it: rows not yet
// written, the centre frames of the whole clip (stored ones included when
// resuming; a checkpoint never empties them), rerank rows not yet written,
// and the clip time up to which the index is written. Held, no checkpoint
// is written: the rows of a take that replaced the old wait for its shots,
// written with them, or dropped should the old shots stay for the user's
// work with the index they were cut with.
struct FrameBuffers {
    std::vector<Frame> frameRows;
    std::vector<TimedEmbedding> centres;
    std::vector<TimedEmbedding> reranks;
    double flushedThrough = 0;
    bool held = false;
};

// Where the clip's visual stage starts: the stored index_through when the
// stored frame index can be continued (the same file, crops and reranker),
// else 0, after the clip's frame index was cleared. Store errors are thrown.
double resumePoint(Indexer& indexer, ClipID id, const Clip& stored, double duration);

// Waits for the frame's vectors, adds them to the buffers and writes a
// checkpoint when the frame's mark enters a new 30-second span. Throws the
// embedding's or the checkpoint's error, or Indexer::Paused after a
// checkpoint.
void collect(Indexer& indexer, PendingFrame& pending, FrameBuffers& buffers, ClipID id, double duration);

// Writes the buffered rows with the index complete through the given time.
void writeCheckpoint(Indexer& indexer, FrameBuffers& buffers, ClipID id, double through);

} // namespace tarnix
