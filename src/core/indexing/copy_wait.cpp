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
#include "store/clips.h"

namespace tarnix {

namespace {

// Runs `settle` on the state, then ends the watch if nothing is left to
// look at, all under the one lock that clips start waiting under, so that a
// clip that comes meanwhile starts a new watch. The last stage to end
// reports the indexer idle; when the watch queues the last waiting clips and
// the stages are done before it, it says so itself. A stage that ends while
// the watch settles its clips still finds them waiting and leaves the word
// to the watch, so that the indexer is said idle once. Clips read young are
// looked at without being work to come: they keep the watch, not the
// indexer, busy. Gives whether the watch ended, and whether it said the
// indexer idle.
template <typename Settle>
std::pair<bool, bool> settleAndEnd(Indexer& indexer, Settle settle) {
    std::optional<std::jthread> heartbeat;
    const std::pair<bool, bool> ended = indexer.withState([&](Indexer::State& state) {
        const bool waited = !state.copying.empty();
        settle(state);
        const bool watching = !state.copying.empty() || !state.readYoung.empty();
        if (!watching) state.copyWatchRunning = false;
        if (!waited || !state.copying.empty() || pendingWork(state) != 0) return std::pair(!watching, false);
        heartbeat = std::exchange(state.heartbeat, std::nullopt);
        emitTo(state, IndexEvent{IndexEvent::Idle{}});
        return std::pair(!watching, true);
    });
    // The heartbeat is stopped and joined outside the lock.
    return ended;
}

double secondsSince(LaneTuner::Instant since, LaneTuner::Instant now) {
    return std::chrono::duration<double>(now - since).count();
}

// Whether the file, as just seen, has stood still for the wait's hold.
bool stoodStill(Indexer& indexer, const CopyWait& wait, const FileStamp& seen, LaneTuner::Instant now, Date wall) {
    return settled(seen, wait.seen, secondsSince(wait.since, now), wall, indexer.copies.settleTime, wait.hold);
}

// Whether the file was left alone for the settle time, as its own time says.
bool settledLongAgo(Indexer& indexer, const FileStamp& seen) {
    return settled(seen, std::nullopt, 0, indexer.clock.wall(), indexer.copies.settleTime, indexer.copies.settleTime);
}

// Why a file found written again since a read is read again: one that
// grew is the same take read further, one that shrank was written anew.
ReadAgain rewritten(const FileStamp& seen, const FileStamp& read) {
    return !seen.bytes || !read.bytes || *seen.bytes >= *read.bytes ? ReadAgain::grown : ReadAgain::replaced;
}

// What one look found of the clips read young.
struct AfterReads {
    // Stood still for the settle time, or gone: what was read stands.
    std::vector<ClipID> done;
    // Written again, and set back to be read from the start.
    std::unordered_map<ClipID, FileStamp> rewritten;
};

// A clip whose file was written again is set back to be read whole, unless
// a stage holds it now (it is looked at again at the next look). A file
// that grew is the same take read further, which the new read's shots carry
// the user's work on to; one that shrank was written anew, and work on it
// keeps its old shots, the clip said changed, when the read finds it.
AfterReads lookAfterReads(Indexer& indexer, const std::unordered_map<ClipID, CopyWait>& read, LaneTuner::Instant now,
                          Date wall) {
    AfterReads found;
    for (const auto& looked : read) {
        const ClipID id = looked.first;
        const CopyWait& wait = looked.second;
        const std::optional<FileStamp> seen = lookAtFile(indexer, wait.clip);
        if (!seen || (*seen == wait.seen && stoodStill(indexer, wait, *seen, now, wall))) {
            found.done.push_back(id);
        } else if (*seen != wait.seen) {
            bool reset = false;
            dropFailure("set a clip whose file was written again back to its start",
                        [&] { reset = resetForReindex(*indexer.store, id, wall, rewritten(*seen, wait.seen)); });
            if (reset) found.rewritten.emplace(id, *seen);
        }
    }
    return found;
}

// Looks at every waiting file again until none waits and every file read
// young has stood still for the settle time; queues those that settled,
// and those whose files went, which the stage then finds out of reach and
// says so.
void watchCopies(Indexer& indexer, std::stop_token stop) {
    const auto lookEvery = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(indexer.copies.lookInterval));
    while (true) {
        indexer.clock.sleep(lookEvery, stop);
        if (stop.stop_requested()) {
            indexer.withState([](Indexer::State& state) { state.copyWatchRunning = false; });
            return;
        }
        std::unordered_map<ClipID, CopyWait> waiting;
        std::unordered_map<ClipID, CopyWait> read;
        indexer.withState([&](Indexer::State& state) {
            waiting = state.copying;
            read = state.readYoung;
        });
        std::vector<ClipID> ready;
        std::unordered_map<ClipID, SettledCopy> settledAs;
        std::unordered_map<ClipID, FileStamp> changed;
        const LaneTuner::Instant now = indexer.clock.now();
        const Date wall = indexer.clock.wall();
        for (const auto& [id, wait] : waiting) {
            const std::optional<FileStamp> seen = lookAtFile(indexer, wait.clip);
            if (!seen) {
                ready.push_back(id);
            } else if (stoodStill(indexer, wait, *seen, now, wall)) {
                ready.push_back(id);
                settledAs.emplace(id, SettledCopy{*seen, wait.hold >= indexer.copies.settleTime});
            } else if (*seen != wait.seen) {
                changed.emplace(id, *seen);
            }
        }
        const AfterReads after = lookAfterReads(indexer, read, now, wall);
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
        if (!after.rewritten.empty())
            indexer.log.notice("the files of " + std::to_string(after.rewritten.size()) +
                               " clips were written again after they were read; they are read again once settled");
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
            // A clip read again meanwhile is that read's to watch.
            const auto readAsLooked = [&](ClipID id) {
                const auto entry = state.readYoung.find(id);
                return entry != state.readYoung.end() && entry->second.since == read.at(id).since
                           ? entry
                           : state.readYoung.end();
            };
            for (const ClipID id : after.done)
                if (const auto entry = readAsLooked(id); entry != state.readYoung.end()) state.readYoung.erase(entry);
            for (const auto& [id, seen] : after.rewritten) {
                const auto entry = readAsLooked(id);
                if (entry == state.readYoung.end()) continue;
                // Counted as done in its run, it starts a new one if that
                // run is over; it joins the run once it is queued again.
                if (pendingWork(state) == 0) state.run = IndexerRun{};
                state.copying.insert_or_assign(
                    id, CopyWait{entry->second.clip, seen, now, ++state.copyArrivals, indexer.copies.settleTime});
                state.readYoung.erase(entry);
            }
        });
        if (!idle && (!waiting.empty() || !after.rewritten.empty())) emitProgress(indexer);
        if (ended) return;
    }
}

void startCopyWatch(Indexer& indexer) {
    startPump(indexer, &Indexer::State::copyWatchRunning, &Indexer::State::copyWatch, watchCopies);
}

// The clip waits until its file has stood still for `hold` seconds, or
// longer if it waited so already.
void awaitCopy(Indexer& indexer, const Clip& clip, const FileStamp& seen, double hold) {
    const LaneTuner::Instant now = indexer.clock.now();
    const bool first = indexer.withState([&](Indexer::State& state) {
        const auto known = state.copying.find(clip.id);
        const double held = known == state.copying.end() ? hold : std::max(hold, known->second.hold);
        state.copying.insert_or_assign(clip.id, CopyWait{clip, seen, now, ++state.copyArrivals, held});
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
        return known == state.copying.end();
    });
    if (first)
        indexer.log.notice("clip " + std::to_string(clip.id.raw) +
                           " is still being written; it is read once its file settles");
    startCopyWatch(indexer);
    emitProgress(indexer);
}

} // namespace

std::optional<FileStamp> lookAtFile(Indexer& indexer, const Clip& clip) {
    const ClipAccess::Scoped opened = indexer.access->open(clip);
    std::optional<FileStamp> stamp = fileStampOf(opened.url);
    opened.stop();
    return stamp;
}

CopyLook lookBeforeRead(Indexer& indexer, const Clip& clip, const FileStamp& seen) {
    // A file the watch found settled is read as it was found; written
    // again since, it is looked at afresh. An earlier young read is this
    // read's to follow up.
    const std::optional<SettledCopy> vouched = indexer.withState([&](Indexer::State& state) {
        state.readYoung.erase(clip.id);
        const auto found = state.settledCopies.find(clip.id);
        if (found == state.settledCopies.end()) return std::optional<SettledCopy>();
        const SettledCopy copy = found->second;
        state.settledCopies.erase(found);
        return copy.seen == seen ? std::optional(copy) : std::nullopt;
    });
    if (settledLongAgo(indexer, seen) || (vouched && vouched->whole)) return CopyLook::whole;
    if (vouched) return CopyLook::young;
    awaitCopy(indexer, clip, seen, indexer.copies.lookInterval);
    return CopyLook::waits;
}

bool failedWhileCopied(Indexer& indexer, const Clip& clip, const std::optional<FileStamp>& before, bool young,
                       bool wroteShots) {
    const std::optional<FileStamp> seen = lookAtFile(indexer, clip);
    if (!seen || !before) return false;
    // Holding a file that stood still through its read and for the settle
    // time would only make a broken file fail later.
    if (*seen == *before && (!young || settledLongAgo(indexer, *seen))) return false;
    releaseClaim(indexer, clip.id);
    dropFailure("set a clip being copied back to its start", [&] {
        // Work the user made on the shots this read wrote is no less the
        // user's than work on a read that stood: the read whole carries it
        // or keeps it, whatever asked for this read.
        ReadAgain why = readAgainOf(*indexer.store, clip.id);
        if (wroteShots && why == ReadAgain::asked && holdsUserWork(*indexer.store, clip.id))
            why = rewritten(*seen, *before);
        resetForReindex(*indexer.store, clip.id, indexer.clock.wall(), why);
    });
    awaitCopy(indexer, clip, *seen, indexer.copies.settleTime);
    return true;
}

bool watchesYoungReads(Indexer& indexer) {
    return indexer.withState([](const Indexer::State& state) { return !state.readYoung.empty(); });
}

void watchAfterRead(Indexer& indexer, const Clip& clip, const FileStamp& read) {
    const LaneTuner::Instant now = indexer.clock.now();
    indexer.withState([&](Indexer::State& state) {
        state.readYoung.insert_or_assign(clip.id, CopyWait{clip, read, now, 0, indexer.copies.settleTime});
    });
    startCopyWatch(indexer);
}

} // namespace tarnix
