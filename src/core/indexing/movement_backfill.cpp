/*
 * Reads the camera movement of clips from their proxy pictures and stores it as shot attributes.
 * Clips wait in a queue that one pump thread empties while the indexer is idle; for each clip it
 * decodes small gray pictures, measures the steps between neighbours, sums them up per shot,
 * writes the records and then posts the follow-up to the main thread. The queue, the running flag
 * and the pump's thread handle are guarded by the movement mutex. fillMovement does the same
 * reading directly on the caller's thread, without the queue.
 */
#include "core/indexing/movement_backfill.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "core/indexing/indexer.h"
#include "core/indexing/indexing_state.h"
#include "core/indexing/pausing.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "domain/base/dropped_failure.h"
#include "media/frame_encoder.h"
#include "store/clips.h"
#include "store/shots.h"

namespace tarnix {

namespace {

using namespace std::chrono_literals;

// Camera movement must never compete with indexing for the decoder.
bool indexerBusy(Indexer& indexer) {
    // Queued work counts as busy too, so the pump does not slip in between two indexing jobs.
    return indexer.withState([](Indexer::State& state) {
        return state.visualRunning || state.faceRunning || state.proxyRunning || !state.queue.empty() ||
               !state.faceQueue.empty() || !state.proxyQueue.empty();
    });
}

// The file of span 0 stands for the clip having proxies at all. An error while looking counts as
// not there.
bool firstSpanExists(const Studio& studio, ClipID id) {
    std::error_code error;
    return std::filesystem::exists(studio.proxy.sequenceFile(id, 0), error);
}

std::vector<ClipID> readyClips(Studio& studio) {
    std::vector<ClipID> ready;
    for (ClipID id : videoClipsNotMoved(*studio.store))
        if (firstSpanExists(studio, id)) ready.push_back(id);
    return ready;
}

std::optional<ClipID> takeNext(MovementQueue& movement) {
    std::lock_guard lock(movement.mutex);
    if (movement.queue.empty()) return std::nullopt;
    const ClipID id = movement.queue.front();
    movement.queue.pop_front();
    return id;
}

} // namespace

void backfillMovement(Studio& studio) {
    if (!studio.adapters.encoder) return;
    std::vector<ClipID> ready;
    try {
        ready = readyClips(studio);
    } catch (...) {
        return;
    }
    enqueueMovement(studio, ready);
}

void enqueueMovement(Studio& studio, const std::vector<ClipID>& clips) {
    MovementQueue& movement = studio.indexing.movement;
    // Declared before the lock on purpose: locals are destroyed in reverse order, so the mutex is
    // released first and the old thread is joined after that. Swapping the two lines would join it
    // with the mutex held.
    std::optional<std::jthread> ended;
    std::lock_guard lock(movement.mutex);
    bool added = false;
    // Only waiting clips are compared. The one being read has already left the queue, so it can be
    // queued again and is then read a second time.
    for (ClipID id : clips)
        if (std::find(movement.queue.begin(), movement.queue.end(), id) == movement.queue.end()) {
            movement.queue.push_back(id);
            added = true;
        }
    // A running pump finds the new clips by itself, since it checks the queue under this same
    // mutex before it ends.
    if (!added || movement.running) return;
    movement.running = true;
    ended = std::exchange(movement.pump, std::nullopt);
    // The new thread's first step is to take the mutex, so it waits until this function has let go
    // of it.
    movement.pump.emplace(
        [&studio, lifetime = studio.lifetime()](std::stop_token stop) { pumpMovement(studio, lifetime, stop); });
    // The pump that ran before lowered its flag as its last step; it is
    // joined once the lock is let go.
}

void pumpMovement(Studio& studio, const std::weak_ptr<bool>& lifetime, std::stop_token stop) {
    MovementQueue& movement = studio.indexing.movement;
    std::int64_t read = 0;
    while (true) {
        {
            // Ends under the lock that queuing takes, so that a clip queued
            // as the pump ends is not left waiting for the next queuing.
            std::lock_guard lock(movement.mutex);
            if (stop.stop_requested() || movement.queue.empty()) {
                movement.running = false;
                break;
            }
        }
        if (indexerBusy(studio.indexer) || refreshPaused(studio.indexer)) {
            // The sleep takes the stop token, and the loop then returns to the stop check at its
            // top. No clip has been taken yet, so the queue is unchanged by the wait.
            studio.indexer.clock.sleep(5s, stop);
            continue;
        }
        const std::optional<ClipID> id = takeNext(movement);
        if (!id) continue;
        bool ok = false;
        // A throw leaves ok false. The clip is already off the queue, so this pump does not try it
        // again unless it is queued anew.
        dropFailure("read movement", [&] { ok = readMovement(studio, *id); });
        if (!ok) continue;
        ++read;
        // The studio may be gone by the time the main thread runs this, so lifetime is checked
        // there, before the reference is used. afterMovementRead has to be set by then, as calling
        // an empty std::function throws.
        studio.mainQueue.post([&studio, lifetime, clip = *id] {
            if (!lifetime.expired()) studio.indexing.afterMovementRead(studio, clip);
        });
    }
    if (read > 0) studio.log.notice("movement: read " + std::to_string(read) + " clips");
}

// False means that the movement could not be read, and nothing is written. A clip without shots
// gives an empty list and counts as read.
bool readMovement(Studio& studio, ClipID id) {
    const std::optional<std::vector<ShotMovement>> shots = movement(studio, id);
    if (!shots) return false;
    std::vector<ShotAttributes> records;
    records.reserve(shots->size());
    for (const auto& [shot, summary] : *shots) records.push_back(movementAttributes(shot, summary));
    writeAttributesOfShots(*studio.store, records);
    return true;
}

std::optional<std::vector<ShotMovement>> movement(Studio& studio, ClipID id) {
    const std::optional<Clip> row = clip(*studio.store, id);
    if (!row || !studio.adapters.encoder) return std::nullopt;
    const std::vector<Shot> inOrder = shots(*studio.store, id);
    // An empty list, unlike nullopt, says that there was nothing to measure; it is returned before
    // any picture is decoded.
    if (inOrder.empty()) return std::vector<ShotMovement>{};
    const std::vector<MovementFrame> frames = movementFrames(*row, studio.proxy, *studio.adapters.encoder);
    if (frames.empty()) return std::nullopt;
    std::vector<ShotMovement> result;
    result.reserve(inOrder.size());
    for (const Shot& shot : inOrder) result.push_back(shotMovement(shot, frames, studio.proxy));
    return result;
}

std::vector<MovementFrame> movementFrames(const Clip& clip, const ProxyLayout& layout, const FrameEncoder& encoder) {
    const double interval = layout.interval;
    // Counts the interval middles that lie before the clip's end. With an interval of 2 s and a
    // duration of 9 s, (9 - 1) / 2 = 4 pictures, at 1, 3, 5 and 7 s. A clip no longer than half an
    // interval gives none.
    const auto count = static_cast<std::int64_t>(std::ceil((clip.duration - interval / 2) / interval));
    std::vector<MovementFrame> frames;
    for (std::int64_t k = 0; k < count; ++k) {
        const double time = interval / 2 + interval * static_cast<double>(k);
        const std::optional<ProxyLayout::Location> place = layout.locate(time);
        if (!place) continue;
        // Decoded at a reduced scale straight to luma where the encoder can:
        // a 1-hour clip's pictures read at full size and resampled took half
        // a minute of one core.
        std::optional<GrayPicture> luma;
        dropFailure("decode a gray frame", [&] {
            luma = encoder.grayFrame(place->index, layout.sequenceFile(clip.id, place->span), CameraMotion::width);
        });
        // A picture that is missing or fails to decode leaves a gap in the list; shotMovement
        // recognises it by the times.
        if (!luma) continue;
        frames.push_back({time, std::move(luma->bytes), luma->width, luma->height});
    }
    return frames;
}

ShotMovement shotMovement(const Shot& shot, const std::vector<MovementFrame>& frames, const ProxyLayout& layout) {
    std::vector<const MovementFrame*> inside;
    for (const MovementFrame& frame : frames)
        if (shot.range.contains(frame.time)) inside.push_back(&frame);
    std::vector<CameraMotion::Step> steps;
    for (std::size_t i = 1; i < inside.size(); ++i) {
        const MovementFrame& earlier = *inside[i - 1];
        const MovementFrame& later = *inside[i];
        // Neighbours in the list are one interval apart unless a picture is missing. At 2 s the
        // limit is 3 s, so a pair 4 s apart is skipped instead of being measured as a single step.
        if (later.time - earlier.time >= 1.5 * layout.interval) continue;
        if (const auto step = CameraMotion::measure(earlier.pixels, later.pixels, earlier.width, earlier.height))
            steps.push_back(*step);
    }
    return {shot, CameraMotion::summary(steps, layout.interval)};
}

ShotAttributes movementAttributes(const Shot& shot, const std::optional<CameraMotion::Summary>& summary) {
    // The mark is written even without a summary, so a shot that was read without a usable result
    // still differs from one that was never read.
    ShotAttributes attributes{shot.id, {{"moved", 1.0}}, {}};
    if (!summary) return attributes;
    attributes.numbers.insert({{"pan", summary->pan},
                               {"tilt", summary->tilt},
                               {"zoom", summary->zoom},
                               {"shake", summary->shake},
                               {"pan_agree", summary->panAgree},
                               {"tilt_agree", summary->tiltAgree},
                               {"zoom_agree", summary->zoomAgree},
                               {"move_steps", static_cast<double>(summary->steps)},
                               {"turn", summary->turn},
                               {"turn_agree", summary->turnAgree}});
    return attributes;
}

std::int64_t fillMovement(Studio& studio) {
    std::int64_t read = 0;
    for (ClipID id : readyClips(studio))
        if (readMovement(studio, id)) ++read;
    // The index is marked once after the whole run, and not at all when no clip was read.
    if (read > 0) markIndexStale(studio);
    return read;
}

} // namespace tarnix
