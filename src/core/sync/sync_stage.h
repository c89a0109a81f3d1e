#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/footage/clip_access.h"
#include "core/sync/audio_sync.h"
#include "domain/base/id.h"
#include "domain/base/log.h"
#include "domain/footage/clip.h"
#include "media/media_source.h"
#include "media/pcm_audio.h"
#include "media/proxy_layout.h"

namespace tarnix {

class StudioStore;

// The counts of one sync pass over one project.
struct SyncPass {
    ProjectID project;
    std::int64_t clips = 0; // fingerprinted
    std::int64_t groups = 0; // written
    std::int64_t synced = 0; // rows handed to the store
    std::int64_t byTimecode = 0;
    std::int64_t failed = 0; // audio due but unreadable
    std::int64_t busy = 0; // rows another holder had claimed
    std::int64_t pairs = 0; // pairs measured
    std::int64_t confident = 0;
    double seconds = 0;

    bool operator==(const SyncPass&) const = default;
};

// The samples a pass read, kept so that measuring a pair need not read a
// clip's audio again, within a budget; the oldest go first.
struct SampleCache {
    // 6,000 seconds at 16 kHz, about 384 MB.
    std::int64_t budget = 96'000'000;
    std::unordered_map<ClipID, std::vector<float>> entries;
    std::vector<ClipID> order;
    std::int64_t used = 0;

    // Samples longer than the whole budget are not kept.
    void insert(ClipID clip, const std::vector<float>& samples);
};

// The background worker that syncs the clips of queued projects one project
// at a time, and only while the indexer has nothing else to do. A project is
// queued at most once; the pass of a command runs at once, outside the
// queue. At most one pass runs at a time, whoever asked for it.
//
// Every operation may be called from any thread; the state is guarded by
// the stage's lock, which no pass holds while it works.
class SyncStage {
public:
    // busy answers whether the indexer has work queued or running; the
    // stage waits idleCheck before asking again.
    SyncStage(std::shared_ptr<StudioStore> store, std::shared_ptr<const MediaSource> media, ProxyLayout proxy,
              std::function<bool()> busy, std::chrono::milliseconds idleCheck = std::chrono::seconds(2));
    SyncStage(const SyncStage&) = delete;
    SyncStage& operator=(const SyncStage&) = delete;
    // Stops the draining thread between passes; a pass under way finishes.
    ~SyncStage();

    const std::shared_ptr<StudioStore> store;
    const std::shared_ptr<const MediaSource> media;
    const ProxyLayout proxy;
    // Its own holder, so that this process's indexer is held off too.
    const IndexerID me;
    // Through which the pass notes the clips whose sound it reads; the
    // studio's, handed over once it is made.
    std::shared_ptr<const ClipAccess> access = std::make_shared<const ClipAccess>();
    const Logger log{"sync"};

    struct Snapshot {
        std::vector<ProjectID> queue;
        bool running = false; // a draining thread exists
        bool passing = false;

        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot();
    bool isIdle();

    // Appends the projects not queued yet and starts draining when needed;
    // never waits for a pass.
    void enqueue(const std::vector<ProjectID>& projects);

    // Syncs every clip of the project that recorded the same moment and
    // stores the groups; waits for a pass under way first. Store errors are
    // thrown; what cannot be read or measured is counted, not thrown.
    SyncPass pass(ProjectID project);

    // The clip's offline audio as mono samples at 16 kHz; nothing when the
    // clip has none or its proxy has no audio track. Never reads the clip's
    // own file. Conversion and read errors are thrown.
    std::optional<std::vector<float>> audio(const Clip& clip) const;
    // Linear interpolation onto 16 kHz; a rate of 16 kHz or below 1 is kept.
    static std::vector<float> resample(const PCMAudio& audio);
    // Where b's start is expected relative to a's: by comparable timecode
    // within 2 s, else by recording dates within 900 s.
    static std::optional<AudioSync::Prior> prior(ClipID a, ClipID b, const std::unordered_map<ClipID, Clip>& clips);

private:
    void drain(std::stop_token stop);
    SyncPass passing(ProjectID project);

    const std::function<bool()> busy_;
    const std::chrono::milliseconds idleCheck_;
    std::mutex mutex_;
    // Wakes a pass waiting for the one under way; the draining thread
    // waits on it for its idle check or its stop.
    std::condition_variable_any wake_;
    std::vector<ProjectID> queue_;
    bool running_ = false;
    bool passing_ = false;
    // Last, so that it stops while the rest of the stage still lives.
    std::jthread drainer_;
};

class Indexer;

// Whether the indexer has work queued or running, for the sync stage to
// wait on.
std::function<bool()> busyWhileIndexing(Indexer& indexer);

} // namespace tarnix
