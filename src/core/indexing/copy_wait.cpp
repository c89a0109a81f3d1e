#include "core/indexing/copy_wait.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/footage/file_settling.h"
#include "core/indexing/progress.h"
#include "core/indexing/stage_support.h"
#include "core/indexing/work_queues.h"
#include "domain/base/dropped_failure.h"
#include "store/claims.h"

namespace tarnix {

namespace {

// Runs `settle` on the state, then ends the watch if no clip waits, all
// under the one lock that clips start waiting under, so that a clip that
// comes meanwhile starts a new watch. The last stage to end reports the
// indexer idle; when that is the watch, it says so itself. A stage that
// ends while the watch settles its clips still finds them waiting and
// leaves the word to the watch, so that the indexer is said idle once.
// Gives whether the watch ended, and whether it said the indexer idle.
template <typename Settle>
std::pair<bool, bool> settleAndEnd(Indexer& indexer, Settle settle) {
    std::optional<std::jthread> heartbeat;
    const std::pair<bool, bool> ended = indexer.withState([&](Indexer::State& state) {
        settle(state);
        if (!state.copying.empty()) return std::pair(false, false);
        state.copyWatchRunning = false;
        if (pendingWork(state) != 0) return std::pair(true, false);
        heartbeat = std::exchange(state.heartbeat, std::nullopt);
        emitTo(state, IndexEvent{IndexEvent::Idle{}});
        return std::pair(true, true);
    });
    // The heartbeat is stopped and joined outside the lock.
    return ended;
}

// Looks at every waiting file again until none waits; queues those that
// settled, and those whose files went, which the stage then finds out of
// reach and says so.
void watchCopies(Indexer& indexer, std::stop_token stop) {
    const auto lookEvery = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(indexer.copies.lookInterval));
    while (true) {
        indexer.clock.sleep(lookEvery, stop);
        if (stop.stop_requested()) {
            indexer.withState([](Indexer::State& state) { state.copyWatchRunning = false; });
            return;
        }
        const std::unordered_map<ClipID, CopyWait> waiting =
            indexer.withState([](Indexer::State& state) { return state.copying; });
        std::vector<ClipID> ready;
        std::unordered_map<ClipID, FileStamp> settledAs;
        std::unordered_map<ClipID, FileStamp> changed;
        const LaneTuner::Instant now = indexer.clock.now();
        const Date wall = indexer.clock.wall();
        for (const auto& [id, wait] : waiting) {
            const std::optional<FileStamp> seen = lookAtFile(indexer, wait.clip);
            if (!seen) {
                ready.push_back(id);
            } else if (settled(*seen, wait.seen, std::chrono::duration<double>(now - wait.since).count(), wall,
                               indexer.copies.settleTime, indexer.copies.lookInterval)) {
                ready.push_back(id);
                settledAs.emplace(id, *seen);
            } else if (*seen != wait.seen) {
                changed.emplace(id, *seen);
            }
        }
        std::sort(ready.begin(), ready.end(),
                  [&](ClipID a, ClipID b) { return waiting.at(a).arrival < waiting.at(b).arrival; });
        // The settled leave the waiting only once they are queued: a watch
        // that counts nothing between the two would let a stage ending
        // meanwhile report the indexer idle.
        if (!ready.empty()) {
            indexer.withState([&](Indexer::State& state) {
                for (const auto& [id, seen] : settledAs) state.settledCopies.insert_or_assign(id, seen);
            });
            indexer.log.notice("the files of " + std::to_string(ready.size()) + " clips settled; they are queued");
            enqueue(indexer, ready, true);
        }
        const auto [ended, idle] = settleAndEnd(indexer, [&](Indexer::State& state) {
            for (const ClipID id : ready)
                // A stage that took the clip up and found it written again
                // meanwhile made a new wait, which stays.
                if (const auto wait = state.copying.find(id);
                    wait != state.copying.end() && wait->second.since == waiting.at(id).since)
                    state.copying.erase(wait);
            for (const auto& [id, seen] : changed)
                if (const auto wait = state.copying.find(id); wait != state.copying.end()) {
                    wait->second.seen = seen;
                    wait->second.since = now;
                }
        });
        if (!idle) emitProgress(indexer);
        if (ended) return;
    }
}

void awaitCopy(Indexer& indexer, const Clip& clip, const FileStamp& seen) {
    const LaneTuner::Instant now = indexer.clock.now();
    const bool first = indexer.withState([&](Indexer::State& state) {
        const bool known = state.copying.contains(clip.id);
        state.copying.insert_or_assign(clip.id, CopyWait{clip, seen, now, ++state.copyArrivals});
        // A probe made ahead read a part of the file.
        state.probed.erase(clip.id);
        // It leaves the run's count, its footage too, so that no time is
        // promised for it, and joins it again when it is queued once its
        // file settles: its seconds are then counted once, not as passed
        // and again as read.
        const auto lane = state.run.inFlight.find(clip.id);
        // As the pump counted it: a photo is one second of footage.
        const double queued = clip.kind == MediaKind::photo ? 1 : clip.duration;
        const double counted = lane == state.run.inFlight.end() ? queued : lane->second.clip.duration;
        state.run.clipsTotal -= 1;
        state.run.secondsTotal = std::max(0.0, state.run.secondsTotal - counted);
        state.run.inFlight.erase(clip.id);
        return !known;
    });
    if (first)
        indexer.log.notice("clip " + std::to_string(clip.id.raw) +
                           " is still being written; it is read once its file settles");
    startPump(indexer, &Indexer::State::copyWatchRunning, &Indexer::State::copyWatch, watchCopies);
    emitProgress(indexer);
}

} // namespace

std::optional<FileStamp> lookAtFile(Indexer& indexer, const Clip& clip) {
    const ClipAccess::Scoped opened = indexer.access->open(clip);
    std::optional<FileStamp> stamp = fileStampOf(opened.url);
    opened.stop();
    return stamp;
}

bool waitsForCopy(Indexer& indexer, const Clip& clip, const FileStamp& seen) {
    // A file the watch found settled is read as it was found; written
    // again since, it is looked at afresh.
    const bool vouched = indexer.withState([&](Indexer::State& state) {
        const auto found = state.settledCopies.find(clip.id);
        if (found == state.settledCopies.end()) return false;
        const bool same = found->second == seen;
        state.settledCopies.erase(found);
        return same;
    });
    if (vouched) return false;
    // A first look settles only a file left alone for the settle time.
    if (settled(seen, std::nullopt, 0, indexer.clock.wall(), indexer.copies.settleTime, indexer.copies.lookInterval))
        return false;
    awaitCopy(indexer, clip, seen);
    return true;
}

bool failedWhileCopied(Indexer& indexer, const Clip& clip, const std::optional<FileStamp>& before) {
    const std::optional<FileStamp> seen = lookAtFile(indexer, clip);
    if (!seen || !before) return false;
    // A file that stood still before its read (old, or unchanged over a
    // look) and is still unchanged failed by itself, however young it is:
    // holding it longer would only make a broken file fail late.
    if (*seen == *before) return false;
    releaseClaim(indexer, clip.id);
    dropFailure("set a clip being copied back to its start",
                [&] { resetForReindex(*indexer.store, clip.id, indexer.clock.wall()); });
    awaitCopy(indexer, clip, *seen);
    return true;
}

} // namespace tarnix
