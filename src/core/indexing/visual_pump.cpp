#include "core/indexing/visual_pump.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "core/footage/clip_access.h"
#include "core/indexing/heartbeat.h"
#include "core/indexing/lane_tuning.h"
#include "core/indexing/pausing.h"
#include "core/indexing/progress.h"
#include "core/indexing/stage_support.h"
#include "core/indexing/visual_bookkeeping.h"
#include "core/indexing/visual_stage.h"
#include "core/indexing/work_group.h"
#include "core/indexing/work_queues.h"
#include "domain/base/cores.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/freed_memory.h"
#include "domain/base/text.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/settings.h"
#include "store/usage.h"

namespace tarnix {

namespace {

using namespace std::chrono_literals;

std::int64_t laneCount(Indexer& indexer) {
    // A lane override below 1 would never start a clip; one lane is the
    // least that makes progress.
    return std::max<std::int64_t>(1, indexer.withState([](Indexer::State& state) { return state.tuner.lanes; }));
}

std::optional<Clip> loadedClip(Indexer& indexer, ClipID id) {
    try {
        return clip(*indexer.store, id);
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<ClipID> queuedNow(Indexer& indexer) {
    return indexer.withState(
        [](Indexer::State& state) { return std::vector<ClipID>(state.queue.begin(), state.queue.end()); });
}

// Why the probe did not reach the clip's row, or nothing when it did. A
// probe not stored (a studio another process holds, a full disk) is not
// handed to the stage, which then probes the clip again and stores what it
// found, or meets the hold itself; handed on, the clip would end indexed
// with a row that never learnt its duration. A timecode that cannot be
// stored is dropped: the row learns it at its next probe.
std::exception_ptr storeProbe(Indexer& indexer, ClipID id, const ClipProbe& probe) {
    try {
        updateClipProbe(*indexer.store, id, probe.duration, probe.fps, probe.width, probe.height, probe.kind,
                        probe.hasAudio, probe.cameraModel, probe.recordedAt);
    } catch (...) {
        return std::current_exception();
    }
    if (probe.timecodeRead())
        dropFailure("store a timecode", [&] { setTimecode(*indexer.store, id, probe.timecode, probe.reel); });
    return nullptr;
}

struct NextClip {
    ClipID id;
    bool alone = false;
};

// The first queued clip that may start now, and whether it runs alone;
// nothing when the queue is empty or holds only suspects that must wait. A
// suspect waits until nothing else is under way, while the clips queued
// behind it go first; nothing starts beside a suspect of another stage.
// Queued proxies do not hold a suspect: their stage waits for the visual
// queue to empty, so waiting for them would hold the suspect for good, and
// none starts while the suspect runs.
std::optional<NextClip> takeNext(Indexer& indexer) {
    return indexer.withState([](Indexer::State& state) -> std::optional<NextClip> {
        const bool quiet = quietForSuspect(state, FailedClip::Stage::visual);
        for (auto queued = state.queue.begin(); queued != state.queue.end(); ++queued) {
            const NextClip next{*queued, state.runAlone.contains(*queued)};
            if (next.alone ? !quiet : suspectUnderWay(state)) continue;
            state.queue.erase(queued);
            state.lanesTaken += 1;
            return next;
        }
        return std::nullopt;
    });
}

// A suspect is probed by its lane, alone, not beside the clips probed here.
bool suspect(Indexer& indexer, ClipID id) {
    return indexer.withState([id](Indexer::State& state) { return state.runAlone.contains(id); });
}

bool queueEmpty(Indexer& indexer) {
    return indexer.withState([](Indexer::State& state) { return state.queue.empty(); });
}

// After a long pause the rate windows start again, so that the wait does
// not count as slow work.
void waitAtIdleLanes(Indexer& indexer, std::stop_token stop) {
    const auto waited = waitWhilePaused(indexer, stop);
    if (waited <= std::chrono::seconds(1)) return;
    const LaneTuner::Instant now = indexer.clock.now();
    indexer.withState([&](Indexer::State& state) {
        if (state.run.workingSince) *state.run.workingSince += waited;
        state.tuner.since = now;
        state.tuner.footage = 0;
    });
}

void runLanes(Indexer& indexer, std::stop_token stop) {
    WorkGroup lanes;
    // Whether the clip started last runs alone; nothing starts beside it.
    bool alone = false;
    while (true) {
        if (lanes.busy() == 0) {
            if (queueEmpty(indexer) || stop.stop_requested()) return;
            waitAtIdleLanes(indexer, stop);
        }
        while (!stop.stop_requested() && lanes.busy() < laneCount(indexer) && !queueEmpty(indexer)) {
            if (refreshPaused(indexer)) break;
            if (lanes.busy() > 0 && alone) break;
            const std::optional<NextClip> next = takeNext(indexer);
            if (!next) break;
            alone = next->alone;
            lanes.start([&indexer, id = next->id, stop] {
                // What lanes before freed goes back to the system; done
                // here, it never holds up the pump's ending.
                releaseFreedMemory();
                lowerThreadPriority(visualNiceSteps);
                runLane(indexer, id, stop);
                endSuspectRun(indexer, id, FailedClip::Stage::visual);
                indexer.withState([](Indexer::State& state) { state.lanesTaken -= 1; });
            });
        }
        if (lanes.busy() > 0)
            lanes.waitForOne();
        else if (!queueEmpty(indexer) && !stop.stop_requested())
            // Only suspects are left, waiting for the other stages to finish,
            // or clips that wait for another stage's suspect.
            indexer.clock.sleep(suspectPoll, stop);
    }
}

std::string stagesText(const IndexerStages& stages, const InferenceQueue::Cost& embed, double rerankMs) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "decode=%.1f embed=%.1f pictures=%lld batches=%lld rerank=%.1f proxy=%.1f store=%.1f analyze=%.1f",
                  stages.decode, embed.embedMs / 1000, static_cast<long long>(embed.pictures),
                  static_cast<long long>(embed.batches), rerankMs / 1000, stages.proxy, stages.store, stages.analyze);
    return text;
}

} // namespace

void startVisualPump(Indexer& indexer) {
    startPump(indexer, &Indexer::State::visualRunning, &Indexer::State::visualPump, pumpVisual);
}

namespace {

void drainVisualQueue(Indexer& indexer, std::stop_token stop) {
    startHeartbeat(indexer);
    waitWhilePaused(indexer, stop);
    seedRates(indexer);
    tuneForVolume(indexer);
    probeQueued(indexer, stop);
    const LaneTuner::Instant start = indexer.clock.now();
    indexer.withState([&](Indexer::State& state) {
        state.run.workingSince = start;
        state.tuner.since = start;
        state.tuner.footage = 0;
    });

    runLanes(indexer, stop);

    const LaneTuner::Instant now = indexer.clock.now();
    struct Run {
        double elapsed = 0;
        double footage = 0;
        std::int64_t lanes = 0;
        IndexerStages stages;
    };
    const std::optional<Run> ran = indexer.withState([&](Indexer::State& state) -> std::optional<Run> {
        if (!state.run.workingSince || !(state.run.footageDecoded > 0)) return std::nullopt;
        Run run{std::chrono::duration<double>(now - *state.run.workingSince).count(), state.run.footageDecoded,
                state.tuner.lanes, state.run.stages};
        state.run.stages = IndexerStages{};
        return run;
    });
    if (ran) {
        const InferenceQueue::Cost embed = indexer.inference.drainCost();
        const double rerankMs = indexer.rerankInference ? indexer.rerankInference->drainCost().embedMs : 0;
        recordRunTimings(*indexer.store, ran->elapsed, ran->footage, ran->lanes,
                         stagesText(ran->stages, embed, rerankMs));
    }
}

} // namespace

void pumpVisual(Indexer& indexer, std::stop_token stop) {
    do {
        drainVisualQueue(indexer, stop);
        endPump(indexer, &Indexer::State::visualRunning);
    } while (resumedAfterEnding(indexer, &Indexer::State::visualRunning, &Indexer::State::queue, stop));
}

std::optional<ClipProbe> probeClip(Indexer& indexer, const Clip& clip) {
    // Under the clip's claim, its pictures shown under way: a file that
    // brings the process down as it is probed is then counted as one that
    // does so as its pictures are read.
    bool claimed = false;
    dropFailure("claim a clip to probe",
                [&] { claimed = claimClip(*indexer.store, clip.id, indexer.me, indexer.clock.wall()); });
    if (!claimed) return std::nullopt;
    std::optional<IndexState> was;
    std::optional<ClipProbe> probe;
    try {
        was = markPicturesUnderWay(*indexer.store, clip.id);
        if (was) probe = indexer.media->probe(indexer.access->read(clip, Reader::probe).url);
    } catch (...) {
        // Its lane probes it again, and fails it when it must.
        probe = std::nullopt;
    }
    if (was)
        dropFailure("put back a probed clip's state", [&] { putBackPicturesState(*indexer.store, clip.id, *was); });
    releaseClaim(indexer, clip.id);
    return probe;
}

void probeQueued(Indexer& indexer, std::stop_token stop) {
    const LaneTuner::Instant now = indexer.clock.now();
    indexer.withState([&](Indexer::State& state) {
        state.run.stage = IndexProgress::Stage::probing;
        emitTo(state, IndexEvent{IndexEvent::Progress{progressAt(state, now)}});
    });
    std::vector<Clip> unprobed;
    for (ClipID id : queuedNow(indexer))
        if (const std::optional<Clip> clip = loadedClip(indexer, id);
            clip && clip->duration <= 0 && clip->kind != MediaKind::photo && !suspect(indexer, id))
            unprobed.push_back(*clip);

    std::mutex probesMutex;
    std::unordered_map<ClipID, ClipProbe> probes;
    if (!unprobed.empty()) {
        const std::int64_t limit = indexer.withState([](Indexer::State& state) { return state.tuner.lanes; });
        WorkGroup group;
        for (const Clip& clip : unprobed) {
            if (limit < 1 || stop.stop_requested()) break;
            if (group.busy() >= limit) group.waitForOne();
            group.start([&, clip] {
                if (std::optional<ClipProbe> probe = probeClip(indexer, clip)) {
                    std::lock_guard lock(probesMutex);
                    probes.emplace(clip.id, std::move(*probe));
                }
            });
        }
    }

    std::int64_t unstored = 0;
    std::exception_ptr unstoredBecause;
    for (ClipID id : queuedNow(indexer)) {
        std::optional<Clip> clip = loadedClip(indexer, id);
        if (!clip) continue;
        if (const auto probe = probes.find(id); probe != probes.end()) {
            if (std::exception_ptr failure = storeProbe(indexer, id, probe->second)) {
                // Its lane counts the clip's footage once it has probed it.
                ++unstored;
                unstoredBecause = failure;
            } else {
                clip->duration = probe->second.duration;
                clip->kind = probe->second.kind;
                indexer.withState([&](Indexer::State& state) { state.probed[id] = probe->second; });
            }
        }
        indexer.withState([&](Indexer::State& state) {
            if (clip->kind == MediaKind::photo) {
                state.run.secondsTotal += 1;
            } else {
                state.run.secondsTotal += clip->duration;
                state.run.audioSecondsTotal += clip->duration;
            }
        });
    }
    if (unstored > 0)
        indexer.log.notice(format("the probes of %lld clips were not stored (%s); their lanes probe them again",
                                  static_cast<long long>(unstored), errorText(unstoredBecause).c_str()));
    indexer.withState([](Indexer::State& state) { state.run.stage = IndexProgress::Stage::visual; });
}

namespace {

// Only the stages the read left to do follow it: a clip kept for the user's
// work keeps what its sound and faces gave of the content its shots came
// from, which the file no longer holds (shotsKeptForUserWork).
bool left(IndexState stage) { return stage == IndexState::pending || stage == IndexState::indexing; }

} // namespace

void runLane(Indexer& indexer, ClipID id, std::stop_token stop) {
    if (!indexVisual(indexer, id, stop)) return;
    const std::optional<Clip> clip = loadedClip(indexer, id);
    if (indexer.audio && (!clip || (clip->kind != MediaKind::photo && left(clip->audioState))))
        enqueueAudio(indexer, {id});
    if (indexer.faces && (!clip || left(clip->faceState))) {
        bool enabled = false;
        try {
            enabled = facesEnabled(*indexer.store);
        } catch (...) {
            return;
        }
        if (enabled) enqueueFaces(indexer, {id});
    }
}

// A lost row only leaves the next run's rate seeding a sample short.
void recordRunTimings(StudioStore& store, double elapsedSeconds, double footage, std::int64_t lanes,
                      const std::string& stages) {
    dropFailure("record a timing", [&] {
        recordTiming(store, "index_visual", elapsedSeconds * 1000,
                     "dur=" + footageText(footage) + " lanes=" + std::to_string(lanes));
    });
    dropFailure("record a timing", [&] { recordTiming(store, "index_stages", elapsedSeconds * 1000, stages); });
}

} // namespace tarnix
