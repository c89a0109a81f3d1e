#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/footage/clip_access.h"
#include "core/footage/file_settling.h"
#include "core/indexing/index_event.h"
#include "core/indexing/inference_queue.h"
#include "core/indexing/lane_tuner.h"
#include "core/indexing/shot_labeler.h"
#include "core/studio/inference_settings.h"
#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/base/log.h"
#include "domain/footage/clip.h"
#include "domain/footage/file_stamp.h"
#include "domain/reports/crash_record.h"
#include "media/audio_analyzer.h"
#include "media/clip_probe.h"
#include "media/embed/embedder.h"
#include "media/embed/text_embedder.h"
#include "media/face_analyzer.h"
#include "media/frame_analyzer.h"
#include "media/frame_encoder.h"
#include "media/media_source.h"
#include "media/proxy_layout.h"
#include "media/speaker_analyzer.h"

namespace tarnix {

struct StudioAdapters;
class StudioStore;

// Thresholds for cutting a clip into shots.
struct Segmentation {
    float cutThreshold = 0.8f;
    float contextThreshold = 0.85f;
    std::int64_t contextFrames = 4;
    std::int64_t minShotFrames = 2;

    // What the application runs with: a context threshold above 1 lets the
    // context test always pass, so a cut needs only the pair of frames.
    static Segmentation pair() { return {0.8f, 2.0f, 4, 2}; }
    // A cut must also stand out from the frames around it.
    static Segmentation confirmed() { return {}; }

    bool operator==(const Segmentation&) const = default;
};

// The indexer's time, which tests step by hand.
struct IndexerClock {
    std::function<LaneTuner::Instant()> now;
    // Returns early, at once, when the stop is requested.
    std::function<void(std::chrono::steady_clock::duration, std::stop_token)> sleep;
    // Wall-clock time, which claims are stamped with.
    std::function<Date()> wall;

    static IndexerClock system();
};

// How the indexer tells a file still being copied in from a whole one: a
// file written less than `settleTime` seconds ago is looked at again every
// `lookInterval` seconds until a look finds it unchanged, and is read then.
// Writers that buffer pause longer than a look between their bursts, so
// what that read makes of the file is not final until the file has stood
// still for `settleTime`: a read that fails, or a file written during or
// after its read, waits that long and is read again.
struct CopySettling {
    double settleTime = folderSettleTime;
    double lookInterval = copyLookInterval;
    // How long a folder given to an import while it was written to is
    // looked at after it last changed (core/footage/add_media.h).
    double arrivalSpan = arrivingFolderSpan;

    bool operator==(const CopySettling&) const = default;
};

// What the studio service is told to build its indexer with; the defaults
// are what the application passes.
struct IndexerOptions {
    Segmentation segmentation = Segmentation::pair();
    // The square crops embedded for every sampled frame: 0, 1 and 2 are the
    // start, centre and end of the long side.
    std::vector<std::int64_t> cropSet{1};
    // A fixed number of visual lanes; the tuner never changes it.
    std::optional<std::int64_t> lanesOverride;
    // The cores the audio stage may share with the visual lanes; none means
    // the cores this process may run on.
    std::optional<std::int64_t> cores = std::nullopt;
    IndexerClock clock = IndexerClock::system();
    CopySettling copies{};
};

// What keeps the studio from taking the indexer's writes for a while:
// another process holding its write lock past the store's wait, or a full
// disk. Neither says anything of the clip at hand.
enum class StudioHold { busy, diskFull };

// A clip whose file was still being written when a stage came to it, and
// the last look at the file.
struct CopyWait {
    Clip clip;
    FileStamp seen;
    LaneTuner::Instant since;
    // When it began to wait among the others: clips whose files settle
    // together go back to the queue in that order.
    std::int64_t arrival = 0;
    // The seconds its file must stand still before it is read.
    double hold = 0;
};

// A file the copy watch found settled, as it saw it; `whole` when it stood
// still for the settle time, not only over a look.
struct SettledCopy {
    FileStamp seen;
    bool whole = false;
};

// One clip in the visual stage.
struct IndexerLane {
    Clip clip;
    LaneTuner::Instant started;
    // The tuner's generation when the lane took the clip.
    std::int64_t generation = 0;
    // Footage seconds of the clip already handled.
    double done = 0;
};

// Seconds the visual stage spent per step over a run.
struct IndexerStages {
    double decode = 0;
    double proxy = 0;
    double store = 0;
    double analyze = 0;

    bool operator==(const IndexerStages&) const = default;
};

// The counters of one indexing run: a run starts when work is queued while
// the indexer is idle.
struct IndexerRun {
    std::int64_t clipsDone = 0;
    std::int64_t clipsTotal = 0;
    double secondsDone = 0;
    double secondsTotal = 0;
    std::int64_t audioDone = 0;
    std::int64_t audioTotal = 0;
    double audioSecondsDone = 0;
    double audioSecondsTotal = 0;
    std::int64_t facesDone = 0;
    std::int64_t facesTotal = 0;
    std::unordered_map<ClipID, IndexerLane> inFlight;
    // When the visual lanes of the current pump started; long pauses move it
    // later, so that rates count working time only.
    std::optional<LaneTuner::Instant> workingSince;
    double footageDecoded = 0;
    IndexerStages stages;
    IndexProgress::Stage stage = IndexProgress::Stage::visual;
};

// The background indexer of one open studio, built with the studio service
// and living as long as it. Several processes may index one studio; the
// clip claims of the store are their only coordination, and `me` is what
// this process's claims hold.
//
// The fixed parts are set at construction. The changing state is shared by
// the indexer's threads and is reached only through withState, under the
// indexer's lock; store and model calls are made outside it, so code that
// reads the state after one reads it afresh.
class Indexer {
public:
    // Thrown right after a checkpoint when indexing was paused meanwhile:
    // the clip stops at a point that is written, and resumes there.
    struct Paused : std::exception {
        const char* what() const noexcept override { return "Indexing is paused."; }
    };

    struct State {
        // Clips waiting for each stage, first taken first.
        std::deque<ClipID> queue;
        std::deque<ClipID> audioQueue;
        std::deque<ClipID> faceQueue;
        std::deque<ClipID> speakerQueue;
        std::deque<ClipID> proxyQueue;
        // Each pump raises its flag when it begins, so that one runs at most.
        bool visualRunning = false;
        bool audioRunning = false;
        bool faceRunning = false;
        bool speakerRunning = false;
        bool proxyRunning = false;
        // The clips in the audio stage now, in the order they entered it;
        // audioCurrent is the first of them.
        std::vector<ClipID> audioWorking;
        std::optional<ClipID> audioCurrent;
        std::optional<ClipID> facesCurrent;
        std::optional<ClipID> speakersCurrent;
        std::optional<ClipID> proxyCurrent;
        // Clips given proxies, and queued for them, since the proxy pump last
        // went idle.
        std::int64_t proxyDone = 0;
        std::int64_t proxyTotal = 0;
        // The last value read of the studio's indexing-paused setting.
        bool paused = false;
        // Set from a clip's write the studio refused until one goes through;
        // the clips wait `holdWait` before they are tried again, twice as
        // long each time while the hold lasts. The sentence is what the user
        // is shown meanwhile, when there is something they can do.
        std::optional<StudioHold> hold;
        std::chrono::steady_clock::duration holdWait{};
        std::optional<std::string> holdSentence;
        LaneTuner tuner;
        // The volume whose tuning the tuner follows.
        std::optional<std::string> volume;
        IndexerRun run;
        // Footage seconds handled per wall second, once known.
        std::optional<double> visualRate;
        std::optional<double> audioRate;
        bool seeded = false;
        // The open event streams by their keys.
        std::map<std::string, std::shared_ptr<IndexEventBuffer>> subscribers;
        // Keeps this process's claims alive while any pump but the proxy
        // pump works.
        std::optional<std::jthread> heartbeat;
        // Probes the visual pump made ahead of the lanes, so that the visual
        // stage does not probe those clips again.
        std::unordered_map<ClipID, ClipProbe> probed;
        // Clips a stage left because their files were out of reach: they
        // wait for their files, not for the indexer, until a stage is asked
        // for them again.
        std::unordered_set<ClipID> unreachable;
        // Clips whose files are still being written: they wait outside the
        // queues, looked at again every little while, until their files
        // settle. One watch looks at them all while any waits.
        std::unordered_map<ClipID, CopyWait> copying;
        std::int64_t copyArrivals = 0;
        bool copyWatchRunning = false;
        // The files the watch found settled, as it saw them: the stage that
        // takes their clips up reads them without waiting again.
        std::unordered_map<ClipID, SettledCopy> settledCopies;
        // Clips read while their files were young, as the read found them:
        // the watch looks at them too until they have stood still for the
        // settle time, and sets a clip whose file was written again back to
        // be read whole. They are not work to come unless that happens.
        std::unordered_map<ClipID, CopyWait> readYoung;
        // Clips whose pictures were under way when an indexing process
        // ended on them and were counted for it, or met two ends without a
        // crash record so; and clips whose sound or faces met two such
        // ends: any of them may be what ended it. Each waits until no stage
        // has work under way or queued (proxies aside, which wait for the
        // indexing themselves; suspects of a stage that gives way to it
        // aside, so that suspects of two stages never wait for each other)
        // and then takes its stage alone, nothing starting beside it, until
        // that stage is done or failed, so that the next end is counted
        // against that clip and not against the clips beside it.
        std::unordered_set<ClipID> runAlone;
        std::unordered_set<ClipID> hearAlone;
        std::unordered_set<ClipID> facesAlone;
        // The visual lanes taken, from the moment a clip leaves the queue.
        std::int64_t lanesTaken = 0;
        // The processes that ended by a fatal signal, as their crash
        // handlers recorded before this launch: only their ends say
        // anything of the clips they had under way.
        std::vector<CrashRecord> crashes;
        // One labeller per project, built again when the project's labels
        // change.
        std::unordered_map<ProjectID, std::shared_ptr<const ShotLabeler>> labelers;
        // Last, so that destroying the state stops and joins the pump first,
        // while the rest of the state still lives.
        std::optional<std::jthread> visualPump;
        std::optional<std::jthread> audioPump;
        std::optional<std::jthread> facePump;
        std::optional<std::jthread> speakerPump;
        std::optional<std::jthread> proxyPump;
        std::optional<std::jthread> copyWatch;
    };

    // Reads nothing from the environment itself: the inference settings are
    // the ones the studio service read when it was built, and clip files are
    // reached through the service's access. Starts no thread.
    Indexer(std::shared_ptr<StudioStore> store, const StudioAdapters& adapters, ProxyLayout proxy,
            std::shared_ptr<ClipAccess> access, const InferenceSettings& inference, IndexerOptions options = {});
    // Tells every pump to stop before any is waited for, so that closing
    // takes as long as the slowest pump rather than all of them in turn.
    ~Indexer();
    // Tells every pump to stop, waiting for none.
    void requestStop();
    Indexer(const Indexer&) = delete;
    Indexer& operator=(const Indexer&) = delete;

    const Segmentation segmentation;
    const std::vector<std::int64_t> cropSet;
    const std::shared_ptr<StudioStore> store;
    const std::shared_ptr<const Embedder> embedder;
    InferenceQueue inference;
    // Present exactly when there is a reranker, with one thread.
    const std::unique_ptr<InferenceQueue> rerankInference;
    const std::shared_ptr<const MediaSource> media;
    const std::shared_ptr<const FrameAnalyzer> frames;
    const std::shared_ptr<const AudioAnalyzer> audio;
    const bool hearsAudio;
    const std::shared_ptr<const FaceAnalyzer> faces;
    const std::shared_ptr<const SpeakerAnalyzer> speakers;
    const std::shared_ptr<const Embedder> reranker;
    const std::shared_ptr<const TextEmbedder> sentences;
    const std::shared_ptr<const FrameEncoder> encoder;
    const ProxyLayout proxy;
    const std::shared_ptr<ClipAccess> access;
    const std::optional<std::int64_t> lanesOverride;
    // At least 1.
    const std::int64_t cores;
    const IndexerID me;
    const IndexerClock clock;
    const CopySettling copies;
    const Logger log{"indexer"};

    // Runs the body on the state under the indexer's lock and returns what
    // it returns. Nothing slow (no store or model call) belongs in a body.
    template <typename Body>
    auto withState(Body body) {
        std::lock_guard lock(mutex_);
        return body(state_);
    }

private:
    std::mutex mutex_;
    State state_;
};

} // namespace tarnix
