#include "core/service/resume_indexing.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_set>
#include <utility>

#include "core/footage/file_settling.h"
#include "core/footage/moved_drives.h"
#include "core/footage/reachability.h"
#include "core/indexing/backfills.h"
#include "core/indexing/failed_clips.h"
#include "core/indexing/indexer.h"
#include "core/indexing/indexing_queue.h"
#include "core/indexing/indexing_state.h"
#include "core/indexing/movement_backfill.h"
#include "core/indexing/work_queues.h"
#include "core/people/face_work.h"
#include "core/people/voice_sweep.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "core/sync/sync_commands.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/text.h"
#include "store/claims.h"
#include "store/focus.h"
#include "store/settings.h"
#include "store/studio_store.h"
#include "store/upkeep.h"

namespace tarnix {

namespace {

using namespace std::chrono_literals;

constexpr auto retryDelay = 65s;

// Both lists of clips in the state that this indexer may claim, pending
// first; a failing read gives nothing for its state.
std::vector<Clip> claimable(Studio& studio, std::vector<Clip> (*read)(StudioStore&, IndexState, const IndexerID&, Date),
                            Date now) {
    std::vector<Clip> clips;
    for (IndexState state : {IndexState::pending, IndexState::indexing}) {
        dropFailure("list clips to resume", [&] {
            std::vector<Clip> found = read(*studio.store, state, studio.indexer.me, now);
            clips.insert(clips.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
        });
    }
    return clips;
}

std::vector<ClipID> idsOf(const std::vector<Clip>& clips) {
    std::vector<ClipID> ids;
    ids.reserve(clips.size());
    for (const Clip& clip : clips) ids.push_back(clip.id);
    return ids;
}

} // namespace

Resumed resumeIndexing(Studio& studio) {
    const IndexerID& me = studio.indexer.me;
    takeBackDeadClaims(studio);
    requeueClips(studio, std::nullopt, false, false);

    const Date now = Date::now();
    std::vector<Clip> visual = claimable(studio, clipsWithState, now);
    std::optional<ProjectID> current;
    dropFailure("read the current project", [&] { current = currentProject(*studio.store); });
    visual = IndexingQueue::ordered(std::move(visual), current);
    enqueue(studio.indexer, idsOf(visual));

    const std::vector<ClipID> visualIDs = idsOf(visual);
    std::vector<Clip> audio = claimable(studio, clipsWithAudioState, now);
    std::erase_if(audio, [&visualIDs](const Clip& clip) {
        return clip.kind == MediaKind::photo ||
               std::find(visualIDs.begin(), visualIDs.end(), clip.id) != visualIDs.end();
    });
    enqueueAudio(studio.indexer, idsOf(audio));

    Resumed resumed;
    dropFailure("count clips held by others",
                [&] { resumed.heldByOthers = clipsHeldByOthers(*studio.store, me.token, now); });
    if (resumed.heldByOthers > 0) startResumeRetry(studio);

    // Temporaries a kill left in the proxy folders; a folder a live writer
    // holds is left alone.
    dropFailure("remove leftover proxy temporaries", [&] { studio.proxy.removeLeftoverPartials(); });
    backfillProxies(studio);
    backfillMovement(studio);
    startTimecodeBackfill(studio);
    startBytesBackfill(studio);
    // Files copied over or written again while no studio looked.
    lookForChangedFiles(studio);
    // Faces, speakers and sync keep their own queues; each reads what is
    // left from the store. Faces switched off leave their clips pending,
    // which is no work to do: queued, they would be analysed against the
    // setting and counted at every launch.
    bool facesOn = false;
    dropFailure("read whether faces are on", [&] { facesOn = facesEnabled(*studio.store); });
    dropFailure("resume face work", [&] {
        if (facesOn)
            resumeFaceWork(studio);
        else
            queueSpeakerWork(studio);
    });
    dropFailure("queue pending syncs", [&] { syncPendingProjects(studio); });
    studio.mainQueue.post([&studio, lifetime = studio.lifetime()] {
        if (!lifetime.expired() && !studio.mainQueue.closing()) followMovedDrives(studio);
    });

    resumed.queued = std::move(visual);
    resumed.queued.insert(resumed.queued.end(), std::make_move_iterator(audio.begin()),
                          std::make_move_iterator(audio.end()));
    return resumed;
}

void startResumeRetry(Studio& studio) {
    if (studio.indexing.resumeRetry) return;
    studio.indexing.resumeRetry = std::jthread([&studio, lifetime = studio.lifetime()](std::stop_token stop) {
        studio.indexer.clock.sleep(retryDelay, stop);
        if (stop.stop_requested()) return;
        studio.mainQueue.post([&studio, lifetime] {
            // Only to be stopped by the quit behind it.
            if (lifetime.expired() || studio.mainQueue.closing()) return;
            studio.indexing.resumeRetry.reset();
            resumeIndexing(studio);
        });
    });
}

void quitIndexing(Studio& studio) {
    studio.indexer.requestStop();
    dropFailure("let go of the claims at quit", [&] { releaseClaims(*studio.store, studio.indexer.me); });
}

void volumesChanged(Studio& studio) {
    forgetReachability(studio);
    followMovedDrives(studio);
    requeueClips(studio, std::nullopt, false, false);
    if (const std::int64_t queued = queueUnfinished(studio, std::nullopt); queued > 0)
        studio.log.notice(format("volumes changed: %lld clips queued again", static_cast<long long>(queued)));
    // A drive back may hold files written elsewhere meanwhile.
    lookForChangedFiles(studio);
    announceIndexChange(studio);
}

} // namespace tarnix
