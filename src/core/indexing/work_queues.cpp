#include "core/indexing/work_queues.h"

#include <cstdint>
#include <unordered_set>

#include "core/indexing/audio_stage.h"
#include "core/indexing/face_stage.h"
#include "core/indexing/progress.h"
#include "core/indexing/proxy_stage.h"
#include "core/indexing/stage_support.h"
#include "core/indexing/visual_pump.h"

namespace tarnix {

namespace {

struct WorkQueue {
    std::deque<ClipID> Indexer::State::*queue;
    std::int64_t& (*total)(Indexer::State&);
    // Whether queuing while nothing is pending opens a new run.
    bool opensRun = true;
    // Whether queuing tries the clips' files again: a proxy never finishes
    // a stage that waits for its file.
    bool retriesFiles = true;
};

std::int64_t& visualTotal(Indexer::State& state) { return state.run.clipsTotal; }
std::int64_t& audioTotal(Indexer::State& state) { return state.run.audioTotal; }
std::int64_t& facesTotal(Indexer::State& state) { return state.run.facesTotal; }
std::int64_t& proxyTotal(Indexer::State& state) { return state.proxyTotal; }

// True when anything was queued.
bool queueClips(Indexer& indexer, const WorkQueue& row, const std::vector<ClipID>& clips, bool front) {
    return indexer.withState([&](Indexer::State& state) {
        std::deque<ClipID>& queue = state.*row.queue;
        if (row.retriesFiles)
            for (ClipID clip : clips) state.unreachable.erase(clip);
        // A set, not a search of the queue per clip: an archive queues
        // thousands of clips behind thousands.
        const std::unordered_set<ClipID> waiting(queue.begin(), queue.end());
        std::vector<ClipID> fresh;
        for (ClipID clip : clips)
            if (!waiting.contains(clip)) fresh.push_back(clip);
        if (fresh.empty()) return false;
        if (row.opensRun && pendingWork(state) == 0) state.run = IndexerRun{};
        queue.insert(front ? queue.begin() : queue.end(), fresh.begin(), fresh.end());
        row.total(state) += static_cast<std::int64_t>(fresh.size());
        return true;
    });
}

} // namespace

void enqueue(Indexer& indexer, const std::vector<ClipID>& clips, bool front) {
    if (queueClips(indexer, {&Indexer::State::queue, &visualTotal}, clips, front)) startVisualPump(indexer);
}

void enqueueAudio(Indexer& indexer, const std::vector<ClipID>& clips, bool front) {
    if (!queueClips(indexer, {&Indexer::State::audioQueue, &audioTotal}, clips, front)) return;
    // Told at once: queued as a clip's pictures end, its sound is otherwise
    // first counted when heard, and the run would read as done meanwhile.
    emitProgress(indexer);
    startAudioPump(indexer);
}

void enqueueFaces(Indexer& indexer, const std::vector<ClipID>& clips) {
    if (!indexer.faces) return;
    if (queueClips(indexer, {&Indexer::State::faceQueue, &facesTotal}, clips, false)) startFacePump(indexer);
}

void enqueueProxy(Indexer& indexer, const std::vector<ClipID>& clips) {
    if (!indexer.encoder) return;
    if (queueClips(indexer, {&Indexer::State::proxyQueue, &proxyTotal, false, false}, clips, false))
        startProxyPump(indexer);
}

void cancelFaces(Indexer& indexer) {
    indexer.withState([](Indexer::State& state) {
        state.run.facesTotal -= static_cast<std::int64_t>(state.faceQueue.size());
        state.faceQueue.clear();
        state.speakerQueue.clear();
    });
}

} // namespace tarnix
