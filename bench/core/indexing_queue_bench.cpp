#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/indexing/indexing_queue.h"

namespace {

using namespace tarnix;

// A studio of `count` clips over ten projects: a fifth indexed, a tenth
// held by another process, the rest waiting, a thousand of them in the
// indexer's visual queue and eight in its lanes; some on a drive that is
// away.
struct QueueInputs {
    std::vector<IndexingFacts> facts;
    IndexerQueues queues;
};

QueueInputs studioOf(std::int64_t count) {
    QueueInputs studio;
    const Date now{1'000'000};
    for (std::int64_t id = 1; id <= count; ++id) {
        IndexingFacts fact;
        fact.clip.id = ClipID(id);
        fact.clip.projectID = ProjectID(1 + id % 10);
        fact.clip.filename = std::to_string(id) + ".mov";
        fact.clip.duration = 60;
        fact.clip.hasAudio = true;
        if (id % 5 == 0) fact.clip.indexState = fact.clip.audioState = fact.clip.faceState = IndexState::indexed;
        if (id % 10 == 1) {
            fact.clip.indexState = IndexState::indexing;
            fact.holder = "other";
            fact.heartbeat = now;
        }
        if (id % 7 == 0) {
            fact.offline = true;
            fact.drive = IndexingDrive{VolumeID(id % 3), std::to_string(id % 3), false};
        }
        fact.hasProxy = id % 5 == 0;
        studio.facts.push_back(std::move(fact));
    }
    for (std::int64_t id = 2; id <= count && studio.queues.visual.size() < 1000; id += 3)
        studio.queues.visual.push_back(ClipID(id));
    for (std::int64_t id = 3; id <= count && studio.queues.visualInFlight.size() < 8; id += 97)
        studio.queues.visualInFlight[ClipID(id)] = 12;
    return studio;
}

void BM_IndexingQueue(benchmark::State& state) {
    const QueueInputs studio = studioOf(state.range(0));
    for (auto _ : state) {
        const auto rows = IndexingQueue::clips(studio.facts, studio.queues, {.faces = true, .speakers = true},
                                               ProjectID(3), "this", Date{1'000'000}, 60);
        benchmark::DoNotOptimize(IndexingQueue::counts(rows));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexingQueue)->Arg(10'000)->Arg(30'000)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

} // namespace
