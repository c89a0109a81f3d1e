/*
 * Puts the studio together and connects the indexer's events to the main thread. The constructor
 * fills in missing adapters, builds the indexer from the finished members, and starts a follower
 * thread that posts the events worth handling to the main queue. The search index loader is made
 * on first use, and dropping the search caches also raises a change counter.
 */
#include "core/studio/studio.h"

#include <optional>
#include <string>
#include <utility>

#include "core/indexing/progress.h"
#include "core/search/index_refresh.h"
#include "core/studio/index_events.h"
#include "store/settings.h"

namespace tarnix {

namespace {

constexpr double proxySpan = 30.0;
constexpr double proxyInterval = 0.5;

std::string sequenceExtension(const StudioAdapters& adapters) {
    return adapters.encoder ? adapters.encoder->sequenceExtension() : "heics";
}

// Done before the adapters are stored, because the member is const and cannot be completed later.
StudioAdapters completed(StudioAdapters adapters) {
    if (!adapters.volumes) adapters.volumes = std::make_shared<SystemVolumes>();
    return adapters;
}

} // namespace

Studio::Studio(std::shared_ptr<StudioStore> store, StudioAdapters adapters, MainQueue& mainQueue,
               IndexerOptions indexing)
    : store(std::move(store)), adapters(completed(std::move(adapters))), mainQueue(mainQueue),
      proxy(this->store->url().parent_path(), sequenceExtension(this->adapters), proxySpan, proxyInterval),
      inference(inferenceSettings(this->adapters.embedder->batchSize())),
      indexer(this->store, this->adapters, proxy, access, inference, std::move(indexing)) {
    // The posted work holds the store and the dictation by shared pointer, not the studio, so it
    // needs no lifetime check.
    if (this->adapters.dictation) {
        // Nobody waits for the saved microphone: a failing read leaves the
        // system's default input.
        mainQueue.post([store = this->store, dictation = this->adapters.dictation] {
            try {
                if (std::optional<std::string> input = audioInput(*store)) dictation->chooseInput(input);
            } catch (...) {}
        });
    }
    // The stream is opened while the constructor runs, before the thread starts, so the follower
    // does not depend on how soon it is scheduled.
    indexFollower_ = std::jthread(
        [this, stream = events(indexer), alive = std::weak_ptr<bool>(alive_)](std::stop_token stop) mutable {
            while (std::optional<IndexEvent> event = stream.next(stop)) {
                // Filtered on this thread, so that events nobody handles never reach the main
                // queue.
                if (!followsIndexEvent(*event)) continue;
                this->mainQueue.post([this, alive, event = std::move(*event)] {
                    if (!alive.expired()) handleIndexEvent(*this, event);
                });
            }
        });
}

IndexLoader& indexLoader(Studio& studio) {
    if (!studio.indexLoader_) {
        studio.indexLoader_ = std::make_unique<IndexLoader>();
        // The loader lives and dies with the studio, so it may hold it.
        studio.indexLoader_->build = [&studio](const std::vector<ProjectID>& projects) {
            return reloadIndex(studio, projects);
        };
    }
    return *studio.indexLoader_;
}

void dropSearchCaches(Studio& studio) {
    studio.searchCaches.drop(static_cast<std::int64_t>(studio.index.size()));
    ++studio.indexChanges;
}

} // namespace tarnix
