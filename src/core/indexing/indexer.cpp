/*
 * Builds the indexer's fixed parts from the studio's adapters and settings, and shuts its threads
 * down. Construction leaves every pump unstarted. Shutdown has two steps: all pumps are asked to
 * stop, then destroying the state joins them one by one.
 */
#include "core/indexing/indexer.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <utility>

#include "core/studio/studio.h"
#include "domain/base/cores.h"
#include "domain/base/random_uuid.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

// Nothing notifies the condition variable and the predicate stays false, so a spurious wake-up
// cannot end the sleep: only the elapsed time or the stop does.
void sleepUnlessStopped(std::chrono::steady_clock::duration duration, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, duration, [] { return false; });
}

// A null queue means there is no reranker; the frame pipeline tests for it before making rerank
// crops.
std::unique_ptr<InferenceQueue> rerankQueue(const StudioAdapters& adapters, const InferenceSettings& inference) {
    if (!adapters.reranker) return nullptr;
    return std::make_unique<InferenceQueue>(adapters.reranker, inference.rerankThreads, inference.linger);
}

} // namespace

IndexerClock IndexerClock::system() {
    return {[] { return std::chrono::steady_clock::now(); }, sleepUnlessStopped, Date::now};
}

// Inside the initialisers, names shared with a member, such as `inference`, mean the parameter.
// Members are initialised in the order the class declares them, not the order listed here. A core
// count of 0 becomes 1.
Indexer::Indexer(std::shared_ptr<StudioStore> store, const StudioAdapters& adapters, ProxyLayout proxy,
                 std::shared_ptr<ClipAccess> access, const InferenceSettings& inference, IndexerOptions options)
    : segmentation(options.segmentation), cropSet(std::move(options.cropSet)), store(std::move(store)),
      embedder(adapters.embedder), inference(adapters.embedder, inference.threads, inference.linger),
      rerankInference(rerankQueue(adapters, inference)), media(adapters.media), frames(adapters.frames),
      audio(adapters.audio), hearsAudio(adapters.audio != nullptr), faces(adapters.faces), speakers(adapters.speakers),
      reranker(adapters.reranker), sentences(adapters.sentences), encoder(adapters.encoder), proxy(std::move(proxy)),
      access(std::move(access)), lanesOverride(options.lanesOverride),
      cores(std::max<std::int64_t>(1, options.cores.value_or(usableCores()))), me{randomUUID(LetterCase::upper),
                                                                                  static_cast<std::int32_t>(
                                                                                      ::getpid())},
      clock(std::move(options.clock)), copies(options.copies) {
    if (lanesOverride) state_.tuner = LaneTuner::fixedAt(*lanesOverride);
}

// The state is the last member declared, so it is destroyed first, and its pumps are joined while
// the queues, the store and the lock they use still exist.
Indexer::~Indexer() { requestStop(); }

void Indexer::requestStop() {
    std::vector<std::stop_source> pumps;
    withState([&](State& state) {
        // The heartbeat is not among these; endPump or the state's destruction ends it.
        for (std::optional<std::jthread>* pump : {&state.visualPump, &state.audioPump, &state.facePump,
                                                  &state.speakerPump, &state.proxyPump, &state.copyWatch})
            if (*pump) pumps.push_back((*pump)->get_stop_source());
    });
    // Outside the lock: a stop wakes pumps that may be waiting for it.
    for (std::stop_source& pump : pumps) pump.request_stop();
}

} // namespace tarnix
