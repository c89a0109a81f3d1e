/*
 * Gathers a clip's frame vectors in buffers, writes them to the store as 30-second spans are
 * passed, and decides where a later read may resume. collect waits for one frame's vectors and
 * calls writeCheckpoint once the frame lies in a later span than the last write. resumePoint
 * accepts the stored time only while duration, crops and reranker still match; otherwise it clears
 * the index and answers 0.
 */
#include "core/indexing/frame_index.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "core/indexing/pausing.h"
#include "core/indexing/progress.h"

namespace tarnix {

namespace {

constexpr double checkpointSpan = 30;

double spanNumber(double time) { return std::floor(time / checkpointSpan); }

std::optional<std::string> rerankName(const Indexer& indexer) {
    return indexer.reranker ? std::optional<std::string>(indexer.reranker->name()) : std::nullopt;
}

double clear(Indexer& indexer, ClipID id) {
    clearFrameIndex(*indexer.store, id);
    return 0;
}

} // namespace

double resumePoint(Indexer& indexer, ClipID id, const Clip& stored, double duration) {
    // A point at the clip's end is a read whose pictures were all read and
    // whose shots were not yet done: it resumes there, reading nothing again.
    const double through = stored.indexThrough;
    // Negated comparisons, so that a NaN also clears the index.
    if (!(through > 0) || !(through <= duration)) return clear(indexer, id);
    if (!(std::abs(stored.duration - duration) < 0.05)) return clear(indexer, id);
    const std::set<std::int64_t> wanted(indexer.cropSet.begin(), indexer.cropSet.end());
    // Going on with other crops or another reranker would mix two kinds of vectors in one clip.
    if (clipFrameCrops(*indexer.store, id) != wanted) return clear(indexer, id);
    if (rerankModel(*indexer.store, id) != rerankName(indexer)) return clear(indexer, id);
    return through;
}

void writeCheckpoint(Indexer& indexer, FrameBuffers& buffers, ClipID id, double through) {
    const LaneTuner::Instant start = indexer.clock.now();
    writeRerankFrames(*indexer.store, id, buffers.frameRows, buffers.reranks, rerankName(indexer), through);
    const double seconds = std::chrono::duration<double>(indexer.clock.now() - start).count();
    indexer.withState([&](Indexer::State& state) { state.run.stages.store += seconds; });
    // Emptied only after the write has returned, so a write that throws keeps the rows. The
    // centres are not dropped here and go on growing.
    buffers.frameRows.clear();
    buffers.reranks.clear();
    buffers.flushedThrough = through;
}

void collect(Indexer& indexer, PendingFrame& pending, FrameBuffers& buffers, ClipID id, double duration) {
    const double time = pending.frame.time;
    for (CropVector& crop : pending.crops) {
        // Blocks until the vector is there; a failed embedding is thrown here.
        std::vector<float> vector = crop.vector.get();
        if (crop.crop == 1) buffers.centres.push_back({time, vector});
        buffers.frameRows.push_back({time, crop.crop, std::move(vector)});
    }
    if (pending.rerank) buffers.reranks.push_back({time, pending.rerank->get()});

    // With nothing flushed yet, a mark of 29 is in span 0 and waits; 30 is in span 1 and writes,
    // this frame included. The pause is looked at only after a write, so it loses no collected
    // row.
    if (!buffers.held && spanNumber(pending.mark) > std::max(spanNumber(buffers.flushedThrough), 0.0) &&
        !buffers.frameRows.empty()) {
        writeCheckpoint(indexer, buffers, id, std::max(time, pending.mark));
        if (refreshPaused(indexer)) throw Indexer::Paused();
    }
    if (buffers.centres.size() % 10 == 0) {
        const LaneTuner::Instant now = indexer.clock.now();
        indexer.withState([&](Indexer::State& state) {
            if (const auto lane = state.run.inFlight.find(id); lane != state.run.inFlight.end())
                lane->second.done = std::min(time, duration);
            emitTo(state, IndexEvent{IndexEvent::Progress{progressAt(state, now)}});
        });
    }
}

} // namespace tarnix
