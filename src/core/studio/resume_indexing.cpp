/*
 * Puts unfinished indexing work back in the indexer's queues, both in a full resume and after
 * drives come or go. A resume clears dead claims and requeues clips, then reads what this indexer
 * may claim, queues visual work before audio, and starts the backfills and the follow-up work for
 * faces and sync. While other indexers hold clips, it also arms a delayed retry that posts the
 * whole resume to the main queue again. Most steps catch their own failures, so one that fails
 * leaves the rest to run.
 */
#include "core/studio/resume_indexing.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_set>
#include <utility>

#include "core/footage/indexing_queue.h"
#include "core/footage/moved_drives.h"
#include "core/footage/reachability.h"
#include "core/indexing/backfills.h"
#include "core/indexing/movement_backfill.h"
#include "core/indexing/work_queues.h"
#include "core/people/face_work.h"
#include "core/studio/failed_clips.h"
#include "core/sync/sync_commands.h"
#include "domain/base/text.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/focus.h"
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
        try {
            std::vector<Clip> found = read(*studio.store, state, studio.indexer.me, now);
            clips.insert(clips.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
        } catch (...) {}
    }
    return clips;
}

std::vector<ClipID> idsOf(const std::vector<Clip>& clips) {
    std::vector<ClipID> ids;
    ids.reserve(clips.size());
    for (const Clip& clip : clips) ids.push_back(clip.id);
    return ids;
}

// The ids whose clip rows still exist and whose files can be read now.
std::vector<ClipID> readable(Studio& studio, const std::vector<ClipID>& ids) {
    std::vector<ClipID> kept;
    for (ClipID id : ids) {
        try {
            const std::optional<Clip> row = clip(*studio.store, id);
            if (row && clipReads(studio, *row)) kept.push_back(id);
        } catch (...) {}
    }
    return kept;
}

} // namespace

Resumed resumeIndexing(Studio& studio) {
    const IndexerID& me = studio.indexer.me;
    try {
        // Comes before the reads below, which look for clips this indexer may claim.
        clearDeadClaims(*studio.store, me);
    } catch (...) {}
    requeueClips(studio, std::nullopt, false, false);

    // One moment serves both claimable reads and the count of clips held by others, so all three
    // judge claims against the same time.
    const Date now = Date::now();
    std::vector<Clip> visual = claimable(studio, clipsWithState, now);
    std::optional<ProjectID> current;
    try {
        // A failing read leaves current empty, and the clips are then ordered without a current
        // project.
        current = currentProject(*studio.store);
    } catch (...) {}
    visual = IndexingQueue::ordered(std::move(visual), current);
    enqueue(studio.indexer, idsOf(visual));

    const std::vector<ClipID> visualIDs = idsOf(visual);
    std::vector<Clip> audio = claimable(studio, clipsWithAudioState, now);
    // Photos are dropped, and so is a clip already queued for visual work, so no clip enters both
    // queues here. With visual clips 1 and 2 and audio clips 2 and 3, only 3 is queued for audio.
    std::erase_if(audio, [&visualIDs](const Clip& clip) {
        return clip.kind == MediaKind::photo ||
               std::find(visualIDs.begin(), visualIDs.end(), clip.id) != visualIDs.end();
    });
    enqueueAudio(studio.indexer, idsOf(audio));

    Resumed resumed;
    try {
        resumed.heldByOthers = clipsHeldByOthers(*studio.store, me.token, now);
    } catch (...) {}
    if (resumed.heldByOthers > 0) startResumeRetry(studio);

    backfillProxies(studio);
    backfillMovement(studio);
    startTimecodeBackfill(studio);
    startBytesBackfill(studio);
    // Faces, speakers and sync keep their own queues; each reads what is
    // left from the store.
    try {
        resumeFaceWork(studio);
    } catch (...) {}
    try {
        syncPendingProjects(studio);
    } catch (...) {}
    // Runs from the main queue, by which time the studio may be gone, so the lifetime is tested
    // before the reference is used.
    studio.mainQueue.post([&studio, lifetime = studio.lifetime()] {
        if (!lifetime.expired()) followMovedDrives(studio);
    });

    // Moved only now, since the ordering and both queues needed the lists; visual clips come first
    // in the result.
    resumed.queued = std::move(visual);
    resumed.queued.insert(resumed.queued.end(), std::make_move_iterator(audio.begin()),
                          std::make_move_iterator(audio.end()));
    return resumed;
}

void startResumeRetry(Studio& studio) {
    // A retry that is already waiting covers this request too, so at most one thread exists.
    if (studio.resumeRetry) return;
    studio.resumeRetry = std::jthread([&studio, lifetime = studio.lifetime()](std::stop_token stop) {
        // The sleep can end early because of a stop, so the token is checked before anything is
        // posted.
        studio.indexer.clock.sleep(retryDelay, stop);
        if (stop.stop_requested()) return;
        studio.mainQueue.post([&studio, lifetime] {
            if (lifetime.expired()) return;
            // Must precede the resume: while the field is set, startResumeRetry returns at once,
            // and clips still held by others would get no further retry. The reset also joins the
            // thread, which has nothing left to do after its post.
            studio.resumeRetry.reset();
            resumeIndexing(studio);
        });
    });
}

void volumesChanged(Studio& studio) {
    // What was remembered about reachability predates the change, so it goes before the steps that
    // look at files again.
    forgetReachability(studio);
    followMovedDrives(studio);
    requeueClips(studio, std::nullopt, false, false);

    UnfinishedWork work;
    try {
        work = unfinishedAndUnclaimed(*studio.store, std::nullopt, Date::now());
    } catch (...) {
        return;
    }
    const std::vector<ClipID> visual = readable(studio, work.visual);
    const std::vector<ClipID> audio = readable(studio, work.audio);
    enqueue(studio.indexer, visual);
    enqueueAudio(studio.indexer, audio);
    if (const std::size_t kept = visual.size() + audio.size(); kept > 0)
        studio.log.notice(format("volumes changed: %lld clips queued again", static_cast<long long>(kept)));
    // Raised even when no clip was queued, and before the callback, so that a listener sees the
    // new value.
    ++studio.indexGeneration;
    if (studio.onIndexChanged) studio.onIndexChanged();
}

} // namespace tarnix
