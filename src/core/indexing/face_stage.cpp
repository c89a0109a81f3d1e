/*
 * Takes clips from the face queue one at a time, looks for faces in a few pictures of each shot
 * and stores what it finds for the clip. A pump drains the queue through indexFaces, which claims
 * a clip, hands it to findFacesInClaimed and sorts out whatever that throws. Success, failure and
 * a file out of reach each leave their own mark on the clip's row and on the run counters in
 * Indexer::State, which are changed through withState. The claim is released before the closing
 * events go out.
 */
#include "core/indexing/face_stage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>

#include "core/footage/clip_access.h"
#include "core/indexing/heartbeat.h"
#include "core/indexing/progress.h"
#include "core/indexing/stage_support.h"
#include "core/indexing/studio_holds.h"
#include "core/indexing/visual_bookkeeping.h"
#include "core/studio/user_message.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/stopping.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/faces.h"
#include "store/shots.h"
#include "store/usage.h"

namespace tarnix {

namespace {

// Longest side of the pictures faces are looked for in, and how many a
// shot gives: its keyframe and the points splitting it evenly.
constexpr std::int64_t faceStillSide = 1280;
// Also the divisor for the extra points: parts 1 and 2 of 3 are tried beside the keyframe, so a
// shot gives at most three pictures.
constexpr int faceSamples = 3;
constexpr double pictureTolerance = 0.5;
// A point of a shot this close to its keyframe shows the same faces.
constexpr double nearKeyframe = 0.2;

void countClip(Indexer& indexer) {
    indexer.withState([](Indexer::State& state) { state.run.facesDone += 1; });
}

// Runs once the row already says indexed and the claim is gone. The store writes go through
// dropFailure because an error leaving here would reach the catch in indexFaces and turn a
// finished clip into a failed one. Zero seconds, as audio passes, skips the timing row.
void finishFaces(Indexer& indexer, const Clip& clip, std::int64_t faces, double seconds) {
    dropFailure("clear the failed attempts", [&] { clearAttempts(*indexer.store, clip.id); });
    countClip(indexer);
    if (seconds > 0) {
        dropFailure("record a timing", [&] {
            recordTiming(*indexer.store, "index_faces", seconds * 1000,
                         "dur=" + footageText(clip.duration) + " faces=" + std::to_string(faces));
        });
    }
    emit(indexer, IndexEvent{IndexEvent::FacesFinished{clip, faces}});
    emitProgress(indexer);
}

// An unreachable file puts the clip back to pending with no error text, no counted attempt and no
// Failed event. With 4 of 10 clips done, an unreachable one leaves 4 of 9, a real failure 5 of 10.
void failFaces(Indexer& indexer, const Clip& clip, std::exception_ptr error) {
    const bool unreachable = indexer.access->clipIsUnreachable(clip, error);
    dropFailure("store the face state", [&] {
        setFaceState(*indexer.store, clip.id, unreachable ? IndexState::pending : IndexState::failed,
                     unreachable ? std::nullopt : std::optional<std::string>(errorText(error)));
    });
    if (unreachable)
        awaitFile(indexer, clip.id);
    else
        dropFailure("count a failure", [&] { countFailure(*indexer.store, clip.id); });
    releaseClaim(indexer, clip.id);
    // A clip waiting for its file is not done: it leaves the run's count,
    // and joins it again when it is queued with its file back.
    if (unreachable)
        indexer.withState([](Indexer::State& state) { state.run.facesTotal -= 1; });
    else
        countClip(indexer);
    if (!unreachable) emit(indexer, IndexEvent{IndexEvent::Failed{clip.id, userMessage(error)}});
    emitProgress(indexer);
}

void findFacesInClaimed(Indexer& indexer, const Clip& clip, LaneTuner::Instant start, std::stop_token stop) {
    // Audio has no pictures, so it is marked indexed with zero faces before the analyzer is warmed
    // up or the file opened.
    if (clip.kind == MediaKind::audio) {
        setFaceState(*indexer.store, clip.id, IndexState::indexed, std::nullopt);
        releaseClaim(indexer, clip.id);
        finishFaces(indexer, clip, 0, 0);
        return;
    }
    // What earlier ends of the process noted of its faces stays until the
    // stage ends.
    markUnderWay(*indexer.store, clip.id, FailedClip::Stage::faces);
    emit(indexer, IndexEvent{IndexEvent::FacesStarted{clip}});
    indexer.faces->warmUp();
    const ClipAccess::Scoped reading = indexer.access->read(clip, Reader::faces);
    const std::filesystem::path& file = reading.url;
    const std::vector<double> times = faceTimes(shots(*indexer.store, clip.id), clip.kind);
    std::vector<NewFace> found;
    // A clip without shots gives no times and still ends as indexed, with an empty list of faces.
    if (!times.empty())
        indexer.media->frames(file, times, faceStillSide, pictureTolerance, [&](const SampledFrame& frame) {
            std::vector<DetectedFace> faces;
            try {
                faces = indexer.faces->faces(frame.image);
            } catch (...) {
                // One picture's faces are lost, not the clip's.
            }
            for (const DetectedFace& face : faces)
                found.push_back({frame.time, face.x, face.y, face.width, face.height, face.quality, face.embedding});
            return !stop.stop_requested();
        });
    // After a stop, found may cover only part of the clip. Throwing here keeps that partial list
    // from replacing the stored faces.
    throwIfStopped(stop);
    // Faces are written before the state, so a failure here never leaves a row marked indexed
    // without them.
    replaceFaces(*indexer.store, clip.id, indexer.faces->name(), found);
    setFaceState(*indexer.store, clip.id, IndexState::indexed, std::nullopt);
    releaseClaim(indexer, clip.id);
    finishFaces(indexer, clip, static_cast<std::int64_t>(found.size()),
                std::chrono::duration<double>(indexer.clock.now() - start).count());
}

} // namespace

void startFacePump(Indexer& indexer) {
    startPump(indexer, &Indexer::State::faceRunning, &Indexer::State::facePump, pumpFaces);
}

void pumpFaces(Indexer& indexer, std::stop_token stop) {
    do {
        startHeartbeat(indexer);
        drainQueue(indexer, &Indexer::State::faceQueue, &Indexer::State::facesCurrent, indexFaces, stop,
                   FailedClip::Stage::faces);
        endPump(indexer, &Indexer::State::faceRunning);
    } while (resumedAfterEnding(indexer, &Indexer::State::faceRunning, &Indexer::State::faceQueue, stop));
}

void indexFaces(Indexer& indexer, ClipID id, std::stop_token stop) {
    if (!indexer.faces) return;
    const std::optional<Clip> loaded = clipQuietly(indexer, id);
    if (!loaded) return;
    const StageClaim claim = claimForStage(indexer, &Indexer::State::faceQueue, id, stop);
    if (claim == StageClaim::heldBack) return;
    // A clip claimed elsewhere counts as done for this run, or the progress would never reach its
    // total.
    if (claim == StageClaim::heldElsewhere) {
        countClip(indexer);
        emitProgress(indexer);
        return;
    }
    const LaneTuner::Instant start = indexer.clock.now();
    try {
        findFacesInClaimed(indexer, *loaded, start, stop);
    } catch (...) {
        // Given up as the studio closes: the row stays "indexing" for the
        // next run to take up.
        const std::exception_ptr error = std::current_exception();
        // The stop is checked first so that closing is not recorded as a failure of the clip.
        if (isStopped(error)) return releaseClaim(indexer, id);
        if (heldBack(indexer, &Indexer::State::faceQueue, id, error, stop)) return;
        failFaces(indexer, *loaded, error);
    }
}

std::vector<double> faceTimes(const std::vector<Shot>& shots, MediaKind kind) {
    if (kind == MediaKind::photo) return {0.0};
    std::vector<double> times;
    for (const Shot& shot : shots) {
        const double length = shot.range.end - shot.range.start;
        // A shot without length has no thirds, so its start alone is used.
        if (length <= 0) {
            times.push_back(shot.range.start);
            continue;
        }
        times.push_back(shot.keyframe);
        for (int part = 1; part < faceSamples; ++part) {
            // A shot from 10 to 16 s with its keyframe at 12.1 gives 12 and 14; 12 lies within 0.2
            // of the keyframe and is left out, so 12.1 and 14 remain.
            const double time = shot.range.start + length * part / faceSamples;
            if (std::abs(time - shot.keyframe) > nearKeyframe) times.push_back(time);
        }
    }
    std::sort(times.begin(), times.end());
    // unique only removes equal neighbours, hence the sort before it. Times of different shots
    // that are close but not equal both stay.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

} // namespace tarnix
