#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "core/studio/background_work.h"
#include "core/studio/inference_settings.h"
#include "core/studio/studio_adapters.h"
#include "core/studio/undo_manager.h"
#include "core/studio/work_counters.h"
#include "core/studio/work_pool.h"
#include "domain/base/cores.h"
#include "domain/base/id.h"
#include "domain/base/log.h"
#include "domain/base/main_queue.h"
#include "domain/editorial/outcome_row.h"
#include "media/proxy_layout.h"

namespace tarnix {

// Every area keeps its state in a struct of its own folder, held by the
// studio behind the declarations below, so that a change to one area's
// state rebuilds only the code that uses it.
struct CoverageState;
struct FootageState;
struct IndexingState;
struct LabelState;
struct PeopleState;
struct SearchState;
struct SelectsState;
struct SyncingState;
struct TelemetryState;
struct VoiceNoteState;

class ClipAccess;
class Indexer;
class StudioStore;
struct IndexerOptions;
struct MediaImport;
struct PrepSummary;

// The one service object of an open studio, through which every window and
// tool reaches the commands. It lives on the main thread: every field is
// read and written there, and work from other threads comes back through
// the main queue; the indexer alone has threads of its own and guards its
// state itself. Its operations are free functions, one header per area,
// taking the studio first (runCommand in command_runner.h, registerUndo in
// undo.h, ...); an area's operations include the state headers they use.
class Studio {
public:
    // Cannot fail (core/service/studio_parts.cpp). The store is open and
    // migrated; embedder, media and frames are required. Reads the inference
    // settings from the environment now and builds the indexer with them.
    Studio(std::shared_ptr<StudioStore> store, StudioAdapters adapters, MainQueue& mainQueue);
    Studio(std::shared_ptr<StudioStore> store, StudioAdapters adapters, MainQueue& mainQueue,
           IndexerOptions indexerOptions);
    Studio(const Studio&) = delete;
    Studio& operator=(const Studio&) = delete;
    ~Studio();

    // Shared so that a timing row written after its command has returned
    // still has its store.
    const std::shared_ptr<StudioStore> store;
    const StudioAdapters adapters;
    MainQueue& mainQueue;

    // The offline copies live in the folder holding the database: the
    // package when there is one.
    const ProxyLayout proxy;
    const InferenceSettings inference;
    // Shared with the indexer's threads, which reach clip files through it.
    const std::shared_ptr<ClipAccess> access;
    // Before the parts: the threads of the indexer and the areas may log
    // through it while they stop.
    const Logger log{"commands"};

private:
    // The indexer and the areas' states, made in studio_parts.cpp. They are
    // built in one piece in the order their threads depend on each other and
    // freed in reverse (studio_parts.cpp says which stops before what), after
    // everything declared below: the background work, the index follower
    // and the callbacks go first.
    struct Parts;
    const std::unique_ptr<Parts> parts_;

public:
    Indexer& indexer;
    IndexingState& indexing;
    FootageState& footage;
    SearchState& search;
    PeopleState& people;
    LabelState& labels;
    SyncingState& sync;
    CoverageState& coverage;
    SelectsState& selects;
    VoiceNoteState& voiceNote;
    TelemetryState& telemetry;

    UndoManager undoManager;
    // Select outcomes written since the last undo step was registered; the
    // step takes them so that undo deletes them and redo restores them.
    std::vector<OutcomeRow> outcomesThisCommand;
    WorkCounters work;

    // Raised right before onStacksChanged, so that readers can tell what
    // they derived is out of date.
    std::int64_t stacksGeneration = 0;
    // The day's backup is being copied in the background: no second copy
    // starts beside it (backups.h).
    bool backingUp = false;
    // Where backups, the day's and those asked for, are being copied to in
    // the background: no second copy is written to the same file meanwhile.
    std::set<std::filesystem::path> backupsUnderWay;

    // The application's callback for a project whose preparation after
    // indexing is ready (core/stacks/preparation.h), called on the main
    // thread only when set.
    std::function<void(const PrepSummary&)> onPrepReady;
    // Set by the windows; called on the main thread after the change, only
    // when set.
    std::function<void()> onIndexChanged;
    std::function<void()> onStacksChanged;
    std::function<void(ShotID)> onAnnotationsChanged;
    std::function<void()> onSavedSearchesChanged;
    std::function<void()> onTelemetryNoticeDue;
    // An import whose folders were still being written to, grown by what
    // arrived in them once they stood still (core/footage/add_media.h).
    std::function<void(const MediaImport&)> onImportGrown;

    // Expires when the service goes: work posted to the main queue holds it
    // in place of the studio, and does nothing once it has expired.
    std::weak_ptr<bool> lifetime() const { return alive_; }

    // Slow input and output started by the service (inBackground below).
    // Freed before everything above, so a piece still running finds the
    // adapters and the states it was handed.
    BackgroundWork background;
    // The windows' picture decodes (thumbnails, frames): as many at once as
    // there are cores however many a scrolling grid asks for, and behind
    // the GUI thread, which draws what they make.
    WorkPool pictures{usableCores(), 3};

private:
    // Work posted to the main queue holds it weakly: a studio gone before
    // the work runs leaves nothing for the work to touch.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Last, so that it stops before anything it posts for: hands the
    // indexer's events the service follows to the main thread.
    std::jthread indexFollower_;
};

// Runs `work` off the main thread and hands its outcome, a ready future,
// to `then` on the main thread, unless the studio has gone by then. The work
// must not touch the studio: it gets what it needs by value (the adapters
// are shared pointers) and watches its stop token when it may take long;
// `endsWhenAsked` as for BackgroundWork::start.
template <class Work, class Then>
void inBackground(Studio& studio, Work work, Then then, bool endsWhenAsked = false) {
    runInBackground(
        studio.background, studio.mainQueue, studio.lifetime(), std::move(work),
        [&studio, then = std::move(then)](auto outcome) mutable { then(studio, std::move(outcome)); }, endsWhenAsked);
}

} // namespace tarnix
