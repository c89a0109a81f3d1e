#include "core/studio/studio.h"

#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "core/coverage/coverage_state.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/diagnostics/usage_sending.h"
#include "core/footage/clip_access.h"
#include "core/footage/footage_state.h"
#include "core/indexing/backfills.h"
#include "core/indexing/failed_clips.h"
#include "core/indexing/indexer.h"
#include "core/indexing/indexing_state.h"
#include "core/indexing/progress.h"
#include "core/indexing/shot_labelling.h"
#include "core/indexing/work_queues.h"
#include "core/labels/label_state.h"
#include "core/people/people_state.h"
#include "core/people/speakers_commands.h"
#include "core/search/index_refresh.h"
#include "core/search/search_state.h"
#include "core/selects/selects_state.h"
#include "core/service/index_events.h"
#include "core/stacks/voice_note_state.h"
#include "core/studio/backups.h"
#include "core/studio/studio_clock.h"
#include "core/studio/volume_identity.h"
#include "core/sync/syncing_state.h"
#include "domain/base/dropped_failure.h"
#include "media/embed/embedder.h"
#include "media/frame_encoder.h"
#include "media/media_source.h"
#include "media/voice_dictation.h"
#include "store/settings.h"
#include "store/studio_store.h"

namespace tarnix {

// The indexer and the areas' states, freed in the reverse order of these
// members: each goes before what its threads use. The indexing state's pump
// and passes watch the indexer's state and sleep on its clock; the search's
// fold wait sleeps on that clock too; the sync stage syncs while the
// indexer is idle; the preparation waits watch the indexer and the sync
// stage.
struct Studio::Parts {
    Parts(Studio& studio, IndexerOptions options)
        : indexer(studio.store, studio.adapters, studio.proxy, studio.access, studio.inference, std::move(options)),
          sync(studio.store, studio.adapters.media, studio.proxy, busyWhileIndexing(indexer)) {}

    Indexer indexer;
    IndexingState indexing;
    FootageState footage;
    SearchState search;
    PeopleState people;
    LabelState labels;
    SyncingState sync;
    CoverageState coverage;
    SelectsState selects;
    VoiceNoteState voiceNote;
    TelemetryState telemetry;
};

namespace {

// Hands each event of the indexer that the studio follows to the main
// thread, until the stream ends or the follower is asked to stop; an event
// arriving after the studio has gone is dropped.
void followIndexEvents(Studio& studio, IndexEventStream& stream, const std::weak_ptr<bool>& alive,
                       const std::stop_token& stop) {
    while (std::optional<IndexEvent> event = stream.next(stop)) {
        if (!followsIndexEvent(*event)) continue;
        studio.mainQueue.post([&studio, alive, event = std::move(*event)] {
            if (!alive.expired()) handleIndexEvent(studio, event);
        });
    }
}

constexpr double proxySpan = 30.0;
constexpr double proxyInterval = 0.5;

std::string sequenceExtension(const StudioAdapters& adapters) {
    return adapters.encoder ? adapters.encoder->sequenceExtension() : "heics";
}

StudioAdapters completed(StudioAdapters adapters) {
    if (!adapters.volumes) adapters.volumes = std::make_shared<SystemVolumes>();
    return adapters;
}

// The areas below call the ones above them through these handlers, which
// their states hold.
void handOverAreas(Studio& studio) {
    studio.sync.syncStage.access = studio.access;
    studio.footage.enqueue = [](Studio& owner, const std::vector<ClipID>& clips, bool front) {
        enqueue(owner.indexer, clips, front);
    };
    studio.footage.requeueExisting = requeueExisting;
    studio.footage.startTimecodeBackfill = startTimecodeBackfill;
    studio.footage.relabelShots = [](Studio& owner, const std::vector<IndexEntry>& entries) {
        return relabelShots(owner.indexer, entries, true);
    };
    studio.indexing.afterMovementRead = scheduleFold;
    studio.search.ensureVoicesCurrent = ensureVoicesCurrent;
    studio.telemetry.afterCountedCommand = sendTelemetrySoon;
}

} // namespace

Studio::Studio(std::shared_ptr<StudioStore> store, StudioAdapters adapters, MainQueue& mainQueue)
    : Studio(std::move(store), std::move(adapters), mainQueue, IndexerOptions{}) {}

Studio::Studio(std::shared_ptr<StudioStore> store, StudioAdapters adapters, MainQueue& mainQueue,
               IndexerOptions indexerOptions)
    : store(std::move(store)), adapters(completed(std::move(adapters))), mainQueue(mainQueue),
      proxy(this->store->url().parent_path(), sequenceExtension(this->adapters), proxySpan, proxyInterval),
      inference(inferenceSettings(this->adapters.embedder->batchSize())),
      access(std::make_shared<ClipAccess>(this->store)),
      parts_(std::make_unique<Parts>(*this, std::move(indexerOptions))), indexer(parts_->indexer),
      indexing(parts_->indexing), footage(parts_->footage), search(parts_->search), people(parts_->people),
      labels(parts_->labels), sync(parts_->sync), coverage(parts_->coverage), selects(parts_->selects),
      voiceNote(parts_->voiceNote), telemetry(parts_->telemetry) {
    // This thread answers the windows, the tools and the server's every
    // request: none of it may wait minutes on another process's lock.
    this->store->answerPromptlyOn(std::this_thread::get_id());
    // A step undone or redone is written whole or not at all: the handlers
    // of a group, and each action's own transactions, nest in this one.
    undoManager.runWhole = [store = this->store](const std::function<void()>& handlers) {
        store->transaction(handlers);
    };
    handOverAreas(*this);
    if (this->adapters.dictation) {
        // Nobody waits for the saved microphone: a failing read leaves the
        // system's default input.
        mainQueue.post([store = this->store, dictation = this->adapters.dictation] {
            dropFailure("choose the saved microphone", [&] {
                if (std::optional<std::string> input = audioInput(*store)) dictation->chooseInput(input);
            });
        });
    }
    sweepPartialBackups(*this);
    indexFollower_ = std::jthread([this, stream = events(indexer), alive = std::weak_ptr<bool>(alive_)](
                                      std::stop_token stop) mutable { followIndexEvents(*this, stream, alive, stop); });
}

Studio::~Studio() {
    // First, so that every thread stopped below finds its store calls ending
    // at once rather than after another process's lock, and closing takes
    // moments whatever holds it.
    store->stopWaiting();
}

Date wallClock(const Studio& studio) { return studio.indexer.clock.wall(); }

void sleepOnClock(const Studio& studio, std::chrono::steady_clock::duration duration, std::stop_token stop) {
    studio.indexer.clock.sleep(duration, stop);
}

double fileSettleTime(const Studio& studio) { return studio.indexer.copies.settleTime; }

double arrivalSpan(const Studio& studio) { return studio.indexer.copies.arrivalSpan; }

} // namespace tarnix
