#include "core/indexing/visual_stage.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include "core/footage/clip_access.h"
#include "core/footage/file_settling.h"
#include "core/indexing/copy_wait.h"
#include "core/indexing/frame_index.h"
#include "core/indexing/frame_pipeline.h"
#include "core/indexing/keyframe_features.h"
#include "core/indexing/lane_tuning.h"
#include "core/indexing/pausing.h"
#include "core/indexing/progress.h"
#include "core/indexing/shot_labelling.h"
#include "core/indexing/shot_segmentation.h"
#include "core/indexing/stage_support.h"
#include "core/indexing/studio_holds.h"
#include "core/indexing/visual_bookkeeping.h"
#include "core/studio/user_message.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/stopping.h"
#include "domain/base/text.h"
#include "domain/footage/vector_model.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/vector_models.h"

namespace tarnix {

namespace {

void requeueAtFront(Indexer::State& state, ClipID id) {
    if (std::find(state.queue.begin(), state.queue.end(), id) == state.queue.end()) state.queue.push_front(id);
}

bool indexedMeanwhile(Indexer& indexer, ClipID id) {
    try {
        const std::optional<Clip> now = clip(*indexer.store, id);
        return now && now->indexState == IndexState::indexed;
    } catch (...) {
        return false;
    }
}

void storeProbe(Indexer& indexer, ClipID id, const ClipProbe& probe, double duration) {
    updateClipProbe(*indexer.store, id, duration, probe.fps, probe.width, probe.height, probe.kind, probe.hasAudio,
                    probe.cameraModel, probe.recordedAt);
    if (probe.timecodeRead()) setTimecode(*indexer.store, id, probe.timecode, probe.reel);
}

// The probe the pump made ahead, else a fresh one, stored on the row unless
// the content replaced the old: that is stored with the shots cut from it
// (storedWithShots), as kept shots keep the length they were cut at.
ClipProbe probeOf(Indexer& indexer, const Clip& clip, const std::filesystem::path& file, bool replacing) {
    const ClipID id = clip.id;
    std::optional<ClipProbe> ahead = indexer.withState([&](Indexer::State& state) -> std::optional<ClipProbe> {
        const auto found = state.probed.find(id);
        if (found == state.probed.end()) return std::nullopt;
        ClipProbe probe = std::move(found->second);
        state.probed.erase(found);
        return probe;
    });
    if (ahead) return *ahead;
    // Counted as the probe ahead is, which a suspect skips.
    ClipProbe probe;
    {
        const ClipAccess::Scoped probing = indexer.access->read(clip, Reader::probe);
        probe = indexer.media->probe(file);
    }
    if (!replacing) storeProbe(indexer, id, probe, probe.duration);
    return probe;
}

// Writes the read's shots by the store's rule, and with them, unless the old
// shots stay, what the read held back of content that replaced the old: its
// probe and its frame index.
WrittenShots storedWithShots(Indexer& indexer, ClipID id, const std::vector<NewShot>& shots,
                             const std::optional<ReadFile>& replacing, const ClipProbe& probe, double duration,
                             FrameBuffers& buffers) {
    WrittenShots written;
    indexer.store->transaction([&] {
        written = writeReadShots(*indexer.store, id, shots, replacing);
        if (!replacing || written.kept) return;
        storeProbe(indexer, id, probe, duration);
        clearFrameIndex(*indexer.store, id);
        if (!buffers.frameRows.empty()) writeCheckpoint(indexer, buffers, id, duration);
    });
    return written;
}

// The clip's footage joins the run's total at the probed duration, once.
void countProbedDuration(Indexer::State& state, ClipID id, double duration) {
    const auto lane = state.run.inFlight.find(id);
    const double counted = lane == state.run.inFlight.end() ? 0 : lane->second.clip.duration;
    if (lane != state.run.inFlight.end() && counted == duration) return;
    state.run.secondsTotal += duration - counted;
    if (lane != state.run.inFlight.end()) lane->second.clip.duration = duration;
}

// How far apart the ends of a whole file's tracks and its header's length
// may lie (interleaving, rounding), and the sound of a file cut short run on
// past its pictures.
constexpr double endSlack = 1;

// Where a file cut short ends (a copy stopped part-way, a card pulled while
// the camera wrote): its header still claims the length it was meant to
// have, and the data of all its tracks stops sooner. It ends with its last
// whole picture, or where its data does when its pictures had stopped long
// before, as those of a screen recording do while its sound goes on. A file
// whose data reaches the claimed end keeps it, however early its pictures
// stop.
std::optional<double> dataEndsEarly(const std::optional<DataEnd>& end, const FrameBuffers& buffers, double resumeFrom,
                                    double duration) {
    // Nothing read in this run: a resume past the last picture says nothing.
    if (buffers.centres.empty() || buffers.centres.back().time < resumeFrom) return std::nullopt;
    if (!end || !end->pictures || duration - end->tracks <= endSlack) return std::nullopt;
    return end->tracks - *end->pictures <= endSlack ? *end->pictures : end->tracks;
}

Clip reloaded(Indexer& indexer, ClipID id, const Clip& current) { return clip(*indexer.store, id).value_or(current); }

// Ends the clip's visual stage with no pictures read: those of a sound file,
// which has none, or of a clip left as it was.
void finishUnread(Indexer& indexer, Clip current, double duration) {
    const ClipID id = current.id;
    setIndexState(*indexer.store, id, IndexState::indexed, std::nullopt);
    current = reloaded(indexer, id, current);
    indexer.withState([&](Indexer::State& state) {
        state.run.clipsDone += 1;
        state.run.secondsDone += duration;
        state.run.inFlight.erase(id);
    });
    releaseClaim(indexer, id);
    emit(indexer, IndexEvent{IndexEvent::Finished{current, 0, duration}});
    emitProgress(indexer);
}

// Its shots are cut once its sound is heard.
void finishSoundOnly(Indexer& indexer, const Clip& current, const std::optional<ReadFile>& replacing,
                     const ClipProbe& probe, double duration) {
    clearFrameIndex(*indexer.store, current.id);
    FrameBuffers none;
    storedWithShots(indexer, current.id, {}, replacing, probe, duration, none);
    finishUnread(indexer, current, duration);
}

// A take that replaced the one the user worked on since it was set back is
// left as a look that found the work would have left it: its shots, said
// changed, with all that was read with them, for the user's own reindex.
bool keptForUserWork(Indexer& indexer, const Clip& current) {
    if (!shotsKeptForUserWork(*indexer.store, current.id)) return false;
    indexer.log.notice("clip " + std::to_string(current.id.raw) +
                       " was worked on while it waited to be read again; its shots are kept");
    finishUnread(indexer, current, current.duration);
    return true;
}

void indexClaimed(Indexer& indexer, Clip current, const std::optional<FileStamp>& before, LaneTuner::Instant started,
                  std::stop_token stop) {
    const ClipID id = current.id;
    const Clip asLoaded = current;
    const ReadAgain why = readAgainOf(*indexer.store, id);
    // The file as its pictures are read from it, which later looks at it
    // compare with. Other content than the shots were cut from becomes the
    // clip's file only with the shots cut from it.
    std::optional<ReadFile> read;
    if (before) {
        read = ReadFile{*before, fileFingerprintOf(indexer.access->read(current, Reader::fingerprints).url)};
        if (why != ReadAgain::replaced) setFileStamp(*indexer.store, id, read->stamp, read->fingerprint);
    }
    // What earlier ends of the process noted of the clip stays until the
    // stage ends.
    markPicturesUnderWay(*indexer.store, id);
    current.indexState = IndexState::indexing;
    indexer.withState([&](Indexer::State& state) {
        state.run.inFlight[id] = IndexerLane{current, started, state.tuner.generation, 0};
        emitTo(state, IndexEvent{IndexEvent::Started{current}});
    });
    emitProgress(indexer);
    if (keptForUserWork(indexer, current)) return;

    const std::optional<ReadFile> replacing = why == ReadAgain::replaced ? read : std::nullopt;
    // Noted as read until the pictures are written.
    const ClipAccess::Scoped opened = indexer.access->read(current, Reader::pictures);
    const std::filesystem::path& file = opened.url;
    const ClipProbe probe = probeOf(indexer, current, file, why == ReadAgain::replaced);
    double duration = probe.duration;
    current.kind = probe.kind;
    indexer.withState([&](Indexer::State& state) { countProbedDuration(state, id, duration); });
    if (probe.kind == MediaKind::audio) {
        finishSoundOnly(indexer, current, replacing, probe, duration);
        return;
    }

    const VectorModel running{indexer.embedder->name(), indexer.embedder->dimension()};
    if (std::optional<VectorModel> held =
            recordVectorModel(*indexer.store, VectorFamily::frame, running.name, running.dimension))
        throw VectorModelMismatch(VectorFamily::frame, *held, running);

    // A replaced take's read leaves the old index be until its shots decide.
    const double resumeFrom = replacing ? 0 : resumePoint(indexer, id, asLoaded, duration);
    FrameBuffers buffers;
    buffers.flushedThrough = resumeFrom;
    buffers.held = replacing.has_value();
    if (resumeFrom > 0) {
        buffers.centres = clipCentreFrames(*indexer.store, id);
        indexer.withState([&](Indexer::State& state) {
            if (const auto lane = state.run.inFlight.find(id); lane != state.run.inFlight.end())
                lane->second.done = resumeFrom;
        });
        emitProgress(indexer);
    }
    const std::optional<DataEnd> dataEnd = runFramePipeline(indexer, id, file, duration, resumeFrom, buffers, stop);
    if (const std::optional<double> end = dataEndsEarly(dataEnd, buffers, resumeFrom, duration)) {
        indexer.log.notice(format("clip %lld: its data ends at %.2f s of the %.2f s its file claims",
                                  static_cast<long long>(id.raw), *end, duration));
        duration = *end;
        if (!replacing) storeProbe(indexer, id, probe, duration);
        indexer.withState([&](Indexer::State& state) { countProbedDuration(state, id, duration); });
    }
    if (!buffers.held && !buffers.frameRows.empty()) writeCheckpoint(indexer, buffers, id, duration);

    const std::vector<CutShot> segments = cutShots(buffers.centres, indexer.segmentation, duration);
    std::vector<NewShot> cut;
    cut.reserve(segments.size());
    for (const CutShot& segment : segments) cut.push_back({segment.range, segment.keyframe, segment.vector});
    const WrittenShots written = storedWithShots(indexer, id, cut, replacing, probe, duration, buffers);
    const std::vector<Shot>& shots = written.shots;

    std::shared_ptr<const ShotLabeler> labels;
    try {
        labels = labeler(indexer, current.projectID);
    } catch (...) {
        // Shots without labels are still shots; relabelling catches up.
    }
    // Kept shots keep what was made of them; the read's segments are not theirs.
    if (!written.kept) attributeShots(indexer, id, file, shots, segments, buffers.centres, labels.get(), stop);
    // A file gone once its pictures are read leaves them whole; one written
    // meanwhile does not.
    if (before)
        if (const std::optional<FileStamp> after = lookAtFile(indexer, current); after && *after != *before)
            throw FileChangedWhileRead();
    setIndexState(*indexer.store, id, IndexState::indexed, std::nullopt);
    current = reloaded(indexer, id, current);

    const double footage = std::max(0.0, duration - resumeFrom);
    const double elapsed = std::chrono::duration<double>(indexer.clock.now() - started).count();
    const auto [generation, lanes] = indexer.withState([&](Indexer::State& state) {
        const auto lane = state.run.inFlight.find(id);
        const std::int64_t laneGeneration =
            lane == state.run.inFlight.end() ? state.tuner.generation : lane->second.generation;
        state.run.footageDecoded += footage;
        state.run.clipsDone += 1;
        state.run.secondsDone += duration;
        state.run.inFlight.erase(id);
        return std::pair{laneGeneration, state.tuner.lanes};
    });
    recordClipTiming(*indexer.store, elapsed, duration - resumeFrom, static_cast<std::int64_t>(buffers.centres.size()),
                     static_cast<std::int64_t>(shots.size()), lanes);
    releaseClaim(indexer, id);
    recordLaneSample(indexer, generation, footage);
    emit(indexer,
         IndexEvent{IndexEvent::Finished{current, static_cast<std::int64_t>(shots.size()), duration - resumeFrom}});
    emitProgress(indexer);
}

bool handleFailure(Indexer& indexer, const Clip& asLoaded, const std::optional<FileStamp>& before, bool young,
                   std::exception_ptr error, std::stop_token stop) {
    const ClipID id = asLoaded.id;
    // Checked first: a store that cannot take writes cannot record a
    // failure either, and the clip is not at fault.
    if (heldBack(indexer, &Indexer::State::queue, id, error, stop)) return false;
    try {
        std::rethrow_exception(error);
    } catch (const Indexer::Paused&) {
        releaseClaim(indexer, id);
        indexer.withState([&](Indexer::State& state) {
            state.run.inFlight.erase(id);
            requeueAtFront(state, id);
        });
        emitProgress(indexer);
        return false;
    } catch (...) {}
    if (isStopped(error)) {
        releaseClaim(indexer, id);
        indexer.withState([&](Indexer::State& state) { state.run.inFlight.erase(id); });
        return false;
    }
    // A model that does not match the studio's is no file's fault. A file
    // found changed is found once the read's shots are written.
    bool fileMayBeAtFault = true;
    bool wroteShots = false;
    try {
        std::rethrow_exception(error);
    } catch (const VectorModelMismatch&) {
        fileMayBeAtFault = false;
    } catch (const FileChangedWhileRead&) {
        wroteShots = true;
    } catch (...) {}
    if (fileMayBeAtFault && failedWhileCopied(indexer, asLoaded, before, young, wroteShots)) return false;
    const bool unreachable = indexer.access->clipIsUnreachable(asLoaded, error);
    if (unreachable) {
        indexer.log.notice("clip " + std::to_string(id.raw) +
                           " offline mid-index, left for a resume: " + errorText(error));
        awaitFile(indexer, id);
    } else {
        try {
            setIndexState(*indexer.store, id, IndexState::failed, errorText(error));
            countFailure(*indexer.store, id);
        } catch (...) {
            // The clip is still counted and reported below; its row tells on
            // the next start that it never finished.
        }
    }
    releaseClaim(indexer, id);
    indexer.withState([&](Indexer::State& state) {
        // A clip waiting for its file is not done: it leaves the run's count,
        // and joins it again when it is queued once its file is back. Its
        // footage counts as passed, so no time is promised for it.
        if (unreachable)
            state.run.clipsTotal -= 1;
        else
            state.run.clipsDone += 1;
        state.run.secondsDone += asLoaded.duration;
        state.run.inFlight.erase(id);
    });
    if (!unreachable) emit(indexer, IndexEvent{IndexEvent::Failed{id, userMessage(error)}});
    emitProgress(indexer);
    return false;
}

} // namespace

bool indexVisual(Indexer& indexer, ClipID id, std::stop_token stop) {
    const std::optional<Clip> loaded = clipQuietly(indexer, id);
    if (!loaded) return false;
    if (refreshPaused(indexer)) {
        indexer.withState([&](Indexer::State& state) { requeueAtFront(state, id); });
        return false;
    }
    const StageClaim claim = claimForStage(indexer, &Indexer::State::queue, id, stop);
    if (claim == StageClaim::heldBack) return false;
    // Behind the clips queued meanwhile, so that no lane waits on it while
    // there is other work.
    if (claim == StageClaim::heldElsewhere && heldInThisProcessAwhile(indexer, id, stop)) {
        if (!stop.stop_requested()) indexer.withState([&](Indexer::State& state) { state.queue.push_back(id); });
        return false;
    }
    bool claimed = claim == StageClaim::taken;
    // Another process may have indexed the clip between the load and the
    // claim; its row is read again under the claim so that no clip is
    // indexed twice.
    if (claimed && indexedMeanwhile(indexer, id)) {
        releaseClaim(indexer, id);
        claimed = false;
    }
    if (!claimed) {
        finishLane(indexer, *loaded);
        return false;
    }
    const std::optional<FileStamp> before = lookAtFile(indexer, *loaded);
    const CopyLook look = before ? lookBeforeRead(indexer, *loaded, *before) : CopyLook::whole;
    if (look == CopyLook::waits) {
        releaseClaim(indexer, id);
        return false;
    }
    const bool young = look == CopyLook::young;
    const LaneTuner::Instant started = indexer.clock.now();
    try {
        indexClaimed(indexer, *loaded, before, started, stop);
    } catch (...) {
        return handleFailure(indexer, *loaded, before, young, std::current_exception(), stop);
    }
    if (young) watchAfterRead(indexer, *loaded, *before);
    return true;
}

} // namespace tarnix
