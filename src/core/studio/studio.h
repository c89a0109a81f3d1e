#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/coverage/found_groups.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/footage/clip_access.h"
#include "core/footage/decode_gate.h"
#include "core/footage/follow_task.h"
#include "core/footage/volume_identity.h"
#include "core/indexing/indexer.h"
#include "core/indexing/movement_backfill.h"
#include "core/labels/label_caches.h"
#include "core/people/face_cache.h"
#include "core/people/face_options.h"
#include "core/search/index_loader.h"
#include "core/search/query_vector_cache.h"
#include "core/search/search_caches.h"
#include "core/search/search_index.h"
#include "core/studio/background_work.h"
#include "core/studio/inference_settings.h"
#include "core/studio/undo_manager.h"
#include "core/studio/work_counters.h"
#include "core/sync/sync_stage.h"
#include "domain/base/id.h"
#include "domain/base/log.h"
#include "domain/base/main_queue.h"
#include "domain/clip_sync.h"
#include "domain/diagnostics_report.h"
#include "domain/moment.h"
#include "domain/moment_coverage.h"
#include "domain/prep_summary.h"
#include "domain/vector_model.h"
#include "media/audio_analyzer.h"
#include "media/embed/embedder.h"
#include "media/embed/text_embedder.h"
#include "media/face_analyzer.h"
#include "media/frame_analyzer.h"
#include "media/frame_encoder.h"
#include "media/media_source.h"
#include "media/proxy_layout.h"
#include "media/report_poster.h"
#include "media/speaker_analyzer.h"
#include "media/voice_dictation.h"
#include "store/outcome_row.h"
#include "store/studio_store.h"

namespace tarnix {

struct ElsewhereIndex;
struct ShotLookups;

// A coverage sheet and the moment list it was built from.
struct LastSheet {
    Coverage sheet;
    std::vector<Moment> moments;
};
class VoiceNoteTask;

// The adapters chosen at launch. The analyzers are shared because the
// indexer's threads hold them too; the optional ones may be absent, and the
// work that needs one is then skipped.
struct StudioAdapters {
    std::shared_ptr<const Embedder> embedder;
    std::shared_ptr<const MediaSource> media;
    std::shared_ptr<const FrameAnalyzer> frames;
    std::shared_ptr<const AudioAnalyzer> audio;
    std::shared_ptr<const FaceAnalyzer> faces;
    std::shared_ptr<const SpeakerAnalyzer> speakers;
    std::shared_ptr<const Embedder> reranker;
    std::shared_ptr<const TextEmbedder> sentences;
    std::shared_ptr<VoiceDictation> dictation;
    std::shared_ptr<const FrameEncoder> encoder;
    // The computer's own mounts when absent.
    std::shared_ptr<const VolumeSource> volumes;
    // Reports go nowhere without one.
    std::shared_ptr<const ReportPoster> poster;
};

// The one service object of an open studio, through which every window and
// tool reaches the commands. It lives on the main thread: every field is
// read and written there, and work from other threads comes back through
// the main queue; the indexer alone has threads of its own and guards its
// state itself. Its operations are free functions, one header per area,
// taking the studio first (runCommand in command_runner.h, registerUndo in
// undo.h, ...). The sync stage and the task handles and callbacks of
// preparation and telemetry come with their own subsystems.
class Studio {
public:
    // Cannot fail. The store is open and migrated; embedder, media and
    // frames are required. Reads the inference settings from the
    // environment now and builds the indexer with them.
    Studio(std::shared_ptr<StudioStore> store, StudioAdapters adapters, MainQueue& mainQueue,
           IndexerOptions indexing = {});
    Studio(const Studio&) = delete;
    Studio& operator=(const Studio&) = delete;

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
    const std::shared_ptr<ClipAccess> access = std::make_shared<ClipAccess>();
    Indexer indexer;
    // After the indexer, whose state its pump watches, so that it stops first.
    MovementQueue movement;
    // Decodes of clip pictures and faces run at most two at a time.
    DecodeGate decodes{2};

    // Background work of the service, one task of each kind at most: a start
    // does nothing while its field holds a task, and the task empties its
    // field on the main thread when it ends, so the next start runs it
    // again. After the indexer, whose clock they sleep on, so that they stop
    // first.
    std::optional<std::jthread> resumeRetry;
    std::optional<std::jthread> timecodeBackfill;
    std::optional<std::jthread> bytesBackfill;
    // The wait before the next fold of finished clips into the search index.
    std::optional<std::jthread> pendingFold;
    // Set while a fold reads the store off the main thread, holding what
    // waits for it to end (core/search/index_refresh.h); folds never overlap.
    std::optional<std::vector<std::function<void()>>> runningFold;

    UndoManager undoManager;
    // Select outcomes written since the last undo step was registered; the
    // step takes them so that undo deletes them and redo restores them.
    std::vector<OutcomeRow> outcomesThisCommand;
    WorkCounters work;

    // Whether clips could be read when last asked, and the search's choice
    // among duplicate clips made from it; both go when clip paths change.
    std::unordered_map<ClipID, bool> reachable;
    std::optional<std::unordered_map<ClipID, std::int64_t>> duplicatePreference;

    // Each raised by one right before its callback, so that readers can tell
    // what they derived is out of date.
    std::int64_t indexGeneration = 0;
    std::int64_t stacksGeneration = 0;

    // The search index of the projects in search; only the loader replaces
    // it, folds and flag updates change it in place.
    SearchIndex index;
    // Raised by dropSearchCaches after every change of the index, so that a
    // fold can tell the index changed while it read.
    std::int64_t indexChanges = 0;
    // Clips the indexer finished that are not folded in yet.
    std::unordered_set<ClipID> pendingClips;
    // Set while the stored frame vectors were made by another model than the
    // running embedder: reloads then yield the empty index, folds are skipped.
    std::optional<VectorModelMismatch> vectorMismatch;

    // Search state that lives and dies with the service: the query vectors
    // of the image/text and rerank embedders, and the learned adapter in use,
    // which adapterLoaded says was read from the store or trained since the
    // studio opened.
    QueryVectorCache queryVectors;
    QueryVectorCache rerankQueryVectors;
    std::optional<std::vector<float>> adapterMatrix;
    bool adapterLoaded = false;
    SearchCaches searchCaches;
    // The other projects' shot vectors, built for the current project
    // `focus` under the index generation `generation`.
    struct ElsewhereCache {
        std::int64_t generation = 0;
        ProjectID focus;
        std::shared_ptr<const ElsewhereIndex> index;
    };
    std::optional<ElsewhereCache> elsewhereIndex;
    LabelCaches labelCaches;

    // The face options last worked out; emptied when the thresholds change.
    std::optional<FaceOptions> cachedFaceOptions;
    // The speaker_turn stamp the last voice sweep started from: readers of
    // voices sweep again only when it moved.
    std::optional<std::string> sweptTurns;
    std::optional<FaceCache> faceCache;

    // Syncs clips in the background while the indexer is idle, and runs the
    // passes the sync commands ask for.
    SyncStage syncStage{store, adapters.media, proxy, busyWhileIndexing(indexer)};
    // The sync rows of the projects last loaded, by clip.
    std::unordered_map<ClipID, ClipSync> syncByClip;
    // The grouping options of found groups, and each project's groups as
    // last made; the coverage sheet empties the groups when it changes the
    // options.
    GroupOptions foundOptions;
    std::unordered_map<ProjectID, FoundGroupsCache> foundCache;
    // The coverage sheet's entry positions and same-moment layout, made
    // again when the index or the sync rows change.
    std::shared_ptr<const ShotLookups> coverageLookups;
    // Each project's last sheet built with the default options, with the
    // moment list it was built from: the shot list takes it back while the
    // list is unchanged.
    std::unordered_map<ProjectID, LastSheet> lastSheet;

    // Preparation after indexing (core/selects/preparation.h): the projects
    // being prepared, those whose clips finished indexing since the indexer
    // last fell idle, and the application's callback for a ready project,
    // called on the main thread only when set. After the indexer and the
    // sync stage, which the waits watch, so that they stop first; each wait
    // takes itself out when it hands over to the main thread.
    std::unordered_set<ProjectID> preparing;
    std::unordered_set<ProjectID> indexedThisRun;
    std::function<void(const PrepSummary&)> onPrepReady;
    std::map<std::int64_t, std::jthread> prepWaits;
    std::int64_t nextPrepWait = 0;

    // Set by the windows; called on the main thread after the change, only
    // when set.
    std::function<void()> onIndexChanged;
    std::function<void()> onStacksChanged;
    std::function<void(ShotID)> onAnnotationsChanged;
    std::function<void()> onSavedSearchesChanged;
    std::function<void()> onTelemetryNoticeDue;

    // Set once at launch by the application.
    std::optional<DiagnosticsHost> diagnosticsHost;
    TelemetryState telemetry;

    // The voice note being dictated (core/stacks/voice_notes.h): its
    // listening task while the note is taken, the words and the update heard
    // last, and when the note began.
    std::shared_ptr<VoiceNoteTask> voiceTask;
    std::string voiceText;
    std::optional<DictationUpdate> voiceUpdate;
    std::optional<std::chrono::steady_clock::time_point> voiceStarted;
    // Held off the main thread by each note's dictation start, so that the
    // dictation has one caller at a time, also while a note that has ended
    // still starts.
    const std::shared_ptr<std::mutex> dictationLane = std::make_shared<std::mutex>();

    const Logger log{"commands"};

    // Expires when the service goes: work posted to the main queue holds it
    // in place of the studio, and does nothing once it has expired.
    std::weak_ptr<bool> lifetime() const { return alive_; }
    // Set by startFolderFollowing, once.
    std::optional<FollowTask> followTask;

    // Slow input and output started by the service (inBackground below).
    // Freed before everything above, so a piece still running finds the
    // adapters it was handed.
    BackgroundWork background;

private:
    friend IndexLoader& indexLoader(Studio& studio);
    std::unique_ptr<IndexLoader> indexLoader_;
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
// are shared pointers) and watches its stop token when it may take long.
template <class Work, class Then>
void inBackground(Studio& studio, Work work, Then then) {
    runInBackground(studio.background, studio.mainQueue, studio.lifetime(), std::move(work),
                    [&studio, then = std::move(then)](auto outcome) mutable { then(studio, std::move(outcome)); });
}

// Made on first use; later calls give the same loader, whose build is the
// studio's full reload.
IndexLoader& indexLoader(Studio& studio);

// After every change of the search index or of shot flags: drops what was
// derived from the index and counts the change in indexChanges.
void dropSearchCaches(Studio& studio);

} // namespace tarnix
