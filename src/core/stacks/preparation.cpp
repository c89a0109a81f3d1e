/*
 * Waits for indexing and sync to settle, then makes stacks if the setting allows and hands out a
 * summary of each project that is ready. startPrep marks projects in studio.selects.preparing and
 * starts a thread that does nothing but wait. The rest is posted to the main queue, where
 * makeStacksAfterIndexing runs before announceReady, so the summary already counts the new stacks.
 * The mark goes in announceReady; until then a further request for the same project is ignored.
 */
#include "core/stacks/preparation.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "core/coverage/coverage_sheet.h"
#include "core/indexing/copy_wait.h"
#include "core/indexing/indexer.h"
#include "core/indexing/progress.h"
#include "core/selects/selects_state.h"
#include "core/stacks/make_stacks.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "core/sync/syncing_state.h"
#include "store/clips.h"
#include "store/moments.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/stacks.h"
#include "store/studio_store.h"
#include "store/sync.h"

namespace tarnix {

namespace {

using namespace std::chrono_literals;

constexpr auto settleCheck = 2s;
constexpr auto settleLimit = 3600s;

// The set iterates in no fixed order, so sorting on the raw id is what makes runs and notices come
// in the same order each time.
std::vector<ProjectID> inIdOrder(const std::unordered_set<ProjectID>& projects) {
    std::vector<ProjectID> sorted(projects.begin(), projects.end());
    std::sort(sorted.begin(), sorted.end(), [](ProjectID a, ProjectID b) { return a.raw < b.raw; });
    return sorted;
}

// Off the main thread: until nothing is queued or running for indexing or
// sync, or an hour has gone; then preparation goes on as things stand.
void waitForSyncIdle(Studio& studio, std::stop_token stop) {
    // Time comes from the indexer's clock for the deadline, the test and the sleep alike, so they
    // agree with each other. The deadline is fixed once and does not move when new work arrives.
    const IndexerClock& clock = studio.indexer.clock;
    const auto deadline = clock.now() + settleLimit;
    while (!stop.stop_requested() && clock.now() < deadline) {
        // A fresh snapshot is taken on each pass, and every condition has to hold in that same
        // pass. An empty queue is not enough, since the last item may still be running. Idle,
        // deadline and stop all end in a plain return, so the caller has to test the stop token
        // itself.
        const SyncStage::Snapshot sync = studio.sync.syncStage.snapshot();
        if (sync.queue.empty() && !sync.running && !sync.passing && isIdle(studio.indexer) &&
            !watchesYoungReads(studio.indexer))
            return;
        clock.sleep(settleCheck, stop);
    }
}

// True while a clip's own indexing, or audio work that matters here, is unfinished. An indexed
// video with sound whose audioState is pending counts as still indexing when hearsAudio is true,
// and as done when it is false. Failed audio work counts as done, so it cannot hold a project
// back.
bool isStillIndexing(const Clip& clip, bool hearsAudio) {
    switch (clip.indexState) {
    case IndexState::pending:
    case IndexState::indexing:
        return true;
    case IndexState::failed:
        return false;
    case IndexState::indexed:
        // Face and speaker work does not hold a project back; its sounds and
        // words do, when this studio can hear them.
        return hearsAudio && clip.hasAudio && clip.kind != MediaKind::photo &&
               (clip.audioState == IndexState::pending || clip.audioState == IndexState::indexing);
    }
    return false;
}

void announceReady(Studio& studio, const std::vector<ProjectID>& projects) {
    for (const ProjectID project : projects) {
        // Released before anything below can skip to the next project, so a project that gets no
        // notice can still be prepared again later.
        studio.selects.preparing.erase(project);
        if (!studio.onPrepReady) continue;
        bool notice = true;
        try {
            notice = prepNotice(studio);
        } catch (...) {
            // An unreadable setting counts as its default.
        }
        if (!notice) continue;
        std::optional<PrepSummary> summary;
        try {
            summary = prepSummary(studio, project);
        } catch (...) {
            // Its timing row has recorded the failure; a project gone since
            // has nothing to announce.
            continue;
        }
        if (summary->ready()) studio.onPrepReady(*summary);
    }
}

} // namespace

PrepError PrepError::noProject(ProjectID project) {
    return PrepError(project, "no project " + std::to_string(project.raw));
}

// Passing the store picks the overload that takes a StudioStore, so this does not call itself; the
// other setting functions forward in the same way.
std::optional<bool> stacksOnIndex(Studio& studio) { return stacksOnIndex(*studio.store); }

void setStacksOnIndex(Studio& studio, bool enabled) {
    runCommand(studio, "set_stacks_on_index", std::nullopt, [&] { setStacksOnIndex(*studio.store, enabled); });
}

bool prepNotice(Studio& studio) { return prepNotice(*studio.store); }

void setPrepNotice(Studio& studio, bool enabled) {
    runCommand(studio, "set_prep_notice", std::nullopt, [&] { setPrepNotice(*studio.store, enabled); });
}

PrepSummary prepSummary(Studio& studio, ProjectID id) {
    return runCommand(studio, "prep_summary", std::nullopt, [&] {
        StudioStore& store = *studio.store;
        const std::optional<Project> found = project(store, id);
        if (!found) throw PrepError::noProject(id);
        PrepSummary summary;
        summary.project = id;
        summary.name = found->name;
        const std::vector<Clip> clips = clipsIn(store, id);
        summary.clips = static_cast<std::int64_t>(clips.size());
        for (const Clip& clip : clips) {
            // Each clip adds to one counter at most: a failed clip is never also counted as
            // indexing, and a finished one adds to neither.
            if (clip.indexState == IndexState::failed)
                ++summary.failed;
            else if (isStillIndexing(clip, studio.indexer.hearsAudio))
                ++summary.indexing;
        }
        const std::vector<ProjectID> awaiting = projectsAwaitingSync(store);
        summary.syncing = std::find(awaiting.begin(), awaiting.end(), id) != awaiting.end();
        // Sync rows are grouped by the reference they share, and a reference with a single row is
        // not a group. Sizes 3, 1 and 2 give syncGroups 2 and syncedClips 5.
        std::unordered_map<ClipID, std::int64_t> groupSizes;
        for (const ClipSync& sync : syncsIn(store, id)) ++groupSizes[sync.referenceID];
        for (const auto& [reference, size] : groupSizes)
            if (size >= 2) {
                ++summary.syncGroups;
                summary.syncedClips += size;
            }
        for (const Stack& stack : stacks(store, id))
            if (stack.chapter) ++summary.stacks;
        // Counts the selects that still carry a moment; one whose moment was cleared, as
        // claimRanges does, drops out of this number.
        summary.selects = static_cast<std::int64_t>(momentRanges(store, id).size());
        // A project without clips fails both tests (0 < 0), so no sheet is built and the coverage
        // counts keep their initial values.
        if (summary.failed < summary.clips && summary.indexing < summary.clips) {
            const Coverage sheet = coverage(studio, id, CoverageOptions{});
            summary.partsOfTheDay = static_cast<std::int64_t>(sheet.chapters.size());
            for (const MomentCoverage& row : sheet.rows) switch (row.mark) {
                case MomentCoverage::Mark::found:
                    ++summary.found;
                    break;
                case MomentCoverage::Mark::thin:
                    ++summary.thin;
                    break;
                case MomentCoverage::Mark::missing:
                    ++summary.missing;
                    break;
                }
        }
        return summary;
    });
}

void makeStacksAfterIndexing(Studio& studio, const std::unordered_set<ProjectID>& projects) {
    if (projects.empty()) return;
    std::optional<bool> enabled;
    try {
        // A setting that cannot be read counts as off here, whereas an unreadable notice setting
        // counts as on in announceReady. An unset value, meaning the editor has not been asked,
        // also makes no stacks.
        enabled = stacksOnIndex(studio);
    } catch (...) {
        return;
    }
    if (!enabled.value_or(false)) return;
    for (const ProjectID project : inIdOrder(projects)) {
        try {
            makeStacks(studio, project, std::nullopt, CoverageOptions{});
        } catch (const std::exception& error) {
            studio.log.error(std::string("make stacks after indexing failed: ") + error.what());
        } catch (...) {
            studio.log.error("make stacks after indexing failed: unknown error");
        }
    }
}

void startPrep(Studio& studio, const std::unordered_set<ProjectID>& projects) {
    // The insert both tests and marks: a project already in preparing is left to the wait that
    // took it, and a call that takes none starts no thread.
    std::unordered_set<ProjectID> taken;
    for (const ProjectID project : projects)
        if (studio.selects.preparing.insert(project).second) taken.insert(project);
    if (taken.empty()) return;
    // The number is the key under which the posted work finds and erases its own wait.
    const std::int64_t number = studio.selects.nextPrepWait++;
    // The map owns the thread. Erasing a jthread requests a stop and joins it, so the erase must
    // happen outside that thread, which could not join itself.
    studio.selects.prepWaits.emplace(number, std::jthread([&studio, taken = std::move(taken), number,
                                                           lifetime = studio.lifetime()](std::stop_token stop) {
                                         waitForSyncIdle(studio, stop);
                                         if (stop.stop_requested()) return;
                                         // The set is copied into the posted work because the
                                         // thread's own copy is destroyed when the thread ends,
                                         // possibly before the queue gets here.
                                         studio.mainQueue.post([&studio, taken, number, lifetime] {
                                             // The work may still be queued when the studio has
                                             // gone, so this test must come before the first use
                                             // of the studio reference.
                                             if (lifetime.expired()) return;
                                             // Its thread has posted this as its last act.
                                             studio.selects.prepWaits.erase(number);
                                             makeStacksAfterIndexing(studio, taken);
                                             announceReady(studio, inIdOrder(taken));
                                         });
                                     }));
}

} // namespace tarnix
