#include "core/indexing/audio_stage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "core/footage/clip_access.h"
#include "core/indexing/heartbeat.h"
#include "core/indexing/lane_tuning.h"
#include "core/indexing/pausing.h"
#include "core/indexing/progress.h"
#include "core/indexing/sound_shots.h"
#include "core/indexing/speaker_stage.h"
#include "core/indexing/stage_support.h"
#include "core/indexing/studio_holds.h"
#include "core/indexing/visual_bookkeeping.h"
#include "core/indexing/work_group.h"
#include "core/studio/user_message.h"
#include "domain/base/cores.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/freed_memory.h"
#include "domain/base/stopping.h"
#include "domain/footage/vector_model.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/settings.h"
#include "store/shot_text.h"
#include "store/shots.h"
#include "store/transcript_vectors.h"
#include "store/transcripts.h"
#include "store/usage.h"
#include "store/vector_models.h"

namespace tarnix {

namespace {

// Nice 10 against the visual lanes' 4: about a quarter of a visual lane's
// weight when both want a core.
constexpr int audioNiceSteps = visualNiceSteps + 6;

void countClip(Indexer& indexer, const Clip& clip) {
    indexer.withState([&](Indexer::State& state) {
        state.run.audioDone += 1;
        state.run.audioSecondsDone += clip.duration;
    });
}

// Not done: the clip leaves the run's count, and joins it again when it is
// queued with its file back. Its sound counts as heard, so that no time is
// promised for it.
void leaveWaiting(Indexer& indexer, const Clip& clip) {
    indexer.withState([&](Indexer::State& state) {
        state.run.audioTotal -= 1;
        state.run.audioSecondsDone += clip.duration;
    });
}

void failAudio(Indexer& indexer, const Clip& clip, std::exception_ptr error) {
    if (indexer.access->clipIsUnreachable(clip, error)) {
        dropFailure("store the audio state",
                    [&] { setAudioState(*indexer.store, clip.id, IndexState::pending, std::nullopt); });
        awaitFile(indexer, clip.id);
        releaseClaim(indexer, clip.id);
        leaveWaiting(indexer, clip);
        emitProgress(indexer);
        return;
    }
    dropFailure("store the audio state",
                [&] { setAudioState(*indexer.store, clip.id, IndexState::failed, errorText(error)); });
    dropFailure("count a failure", [&] { countFailure(*indexer.store, clip.id); });
    releaseClaim(indexer, clip.id);
    countClip(indexer, clip);
    emit(indexer, IndexEvent{IndexEvent::Failed{clip.id, userMessage(error)}});
    emitProgress(indexer);
}

// The speaker stage takes the clip after this one when faces are on; it
// reads the same analysis audio, so that audio stays until it is done.
bool handsToSpeakers(Indexer& indexer) {
    if (!indexer.speakers) return false;
    try {
        return facesEnabled(*indexer.store);
    } catch (...) {
        return false;
    }
}

void finishAudio(Indexer& indexer, const Clip& clip, std::int64_t words, std::int64_t sounds, LaneTuner::Instant start,
                 bool toSpeakers) {
    const double elapsed = std::chrono::duration<double>(indexer.clock.now() - start).count();
    dropFailure("clear the failed attempts", [&] { clearAttempts(*indexer.store, clip.id); });
    countClip(indexer, clip);
    if (clip.duration > 0 && elapsed > 0) {
        const double sample = clip.duration / elapsed;
        indexer.withState([&](Indexer::State& state) {
            state.audioRate = state.audioRate ? 0.4 * sample + 0.6 * *state.audioRate : sample;
        });
    }
    dropFailure("record a timing", [&] {
        recordTiming(*indexer.store, "index_audio", elapsed * 1000,
                     "dur=" + footageText(clip.duration) + " words=" + std::to_string(words) +
                         " sounds=" + std::to_string(sounds));
    });
    emit(indexer, IndexEvent{IndexEvent::AudioFinished{clip, words, sounds}});
    if (toSpeakers) enqueueSpeakers(indexer, {clip.id});
    emitProgress(indexer);
}

void writeSentenceVectors(Indexer& indexer, ClipID id, const std::vector<TranscriptSegment>& segments) {
    const VectorModel current{indexer.sentences->name(), indexer.sentences->dimension()};
    if (const std::optional<VectorModel> held =
            recordVectorModel(*indexer.store, VectorFamily::sentence, current.name, current.dimension)) {
        indexer.log.error("sentence vectors held " + held->description() + ", this build writes " +
                          current.description());
        return;
    }
    std::vector<std::vector<float>> vectors;
    vectors.reserve(segments.size());
    for (const TranscriptSegment& segment : segments)
        vectors.push_back(indexer.sentences->embed(segment.text).value_or(std::vector<float>{}));
    replaceTranscriptVectors(*indexer.store, id, vectors);
}

// A sound file's shots are cut from its sound where its visual stage left it
// none, and over those of a read that grew since, onto which the store's rule
// carries the user's work. Others stay: a sound heard again without its
// file read again (a retry, another speech language) is the take they were
// cut from, and a take replaced since keeps them for the work on them.
void writeSoundShots(Indexer& indexer, const Clip& clip, const std::vector<TranscriptSegment>& segments,
                     const std::vector<SoundEvent>& sounds) {
    if (!shots(*indexer.store, clip.id).empty() && readAgainOf(*indexer.store, clip.id) != ReadAgain::grown) return;
    std::vector<NewShot> cut;
    for (const TimeRange& range : audioShots(segments, sounds, clip.duration))
        cut.push_back({range, range.start, std::vector<float>(StudioStore::vectorValues, 0.0f)});
    replaceShots(*indexer.store, clip.id, cut);
}

void writeLoudness(Indexer& indexer, ClipID id, const std::filesystem::path& audio) {
    const std::vector<Shot> inOrder = shots(*indexer.store, id);
    if (inOrder.empty()) return;
    std::vector<TimeRange> ranges;
    for (const Shot& shot : inOrder) ranges.push_back(shot.range);
    std::vector<double> levels;
    try {
        levels = indexer.audio->levels(audio, ranges);
    } catch (...) {
        return;
    }
    for (std::size_t i = 0; i < std::min(levels.size(), inOrder.size()); ++i)
        writeShotAttributes(*indexer.store, inOrder[i].id, {{"rms", levels[i]}}, {});
}

// True when the proxy was written. A stop is thrown on: the clip's run is
// cut short there like anywhere else.
bool writeAudioProxy(Indexer& indexer, ClipID id, const std::filesystem::path& audio, std::stop_token stop) {
    if (!indexer.encoder) return false;
    try {
        std::filesystem::create_directories(indexer.proxy.proxyFolder(id));
        return indexer.encoder->writeAudioProxy(audio, indexer.proxy.audioProxy(id), stop);
    } catch (...) {
        if (isStopped(std::current_exception()) || studioHold(std::current_exception())) throw;
        indexer.log.error("audio proxy for clip " + std::to_string(id.raw) + ": " +
                          errorText(std::current_exception()));
        return false;
    }
}

// The seconds each step of one clip's hearing took, kept beside its timing
// row so that a slow stage shows which step to look at.
struct AudioSteps {
    Indexer& indexer;
    LaneTuner::Instant since;
    double extract = 0, sounds = 0, speech = 0, store = 0, proxy = 0;

    // Adds the time since the last step to this one.
    void lap(double& step) {
        const LaneTuner::Instant now = indexer.clock.now();
        step += std::chrono::duration<double>(now - since).count();
        since = now;
    }

    void record(ClipID id) const {
        char text[160];
        std::snprintf(text, sizeof text, "extract=%.2f sounds=%.2f speech=%.2f store=%.2f proxy=%.2f", extract, sounds,
                      speech, store, proxy);
        dropFailure("record a timing", [&] {
            recordTiming(*indexer.store, "index_audio_steps", (extract + sounds + speech + store + proxy) * 1000,
                         "clip=" + std::to_string(id.raw) + " " + text);
        });
    }
};

void hearClaimed(Indexer& indexer, const Clip& clip, LaneTuner::Instant start, std::stop_token stop) {
    // What earlier ends of the process noted of its sound stays until the
    // stage ends.
    markUnderWay(*indexer.store, clip.id, FailedClip::Stage::audio);
    emit(indexer, IndexEvent{IndexEvent::AudioStarted{clip}});
    // Noted as read until it is heard, the helpers that hear it included.
    const ClipAccess::Scoped reading = indexer.access->read(clip, Reader::sound);
    const std::filesystem::path& file = reading.url;
    const std::filesystem::path audio = analysisAudio(indexer, clip.id);
    // A run cut short left its decoded audio behind; it is the same sound.
    const bool reuse = clip.audioState == IndexState::indexing && std::filesystem::exists(audio);
    AudioSteps steps{indexer, indexer.clock.now()};
    if (!reuse) {
        std::filesystem::create_directories(audio.parent_path());
        if (!indexer.media->extractAudio(file, audio)) {
            dropFailure("note a clip without sound", [&] { setHasAudio(*indexer.store, clip.id, false); });
            replaceTranscript(*indexer.store, clip.id, {}, {});
            setAudioState(*indexer.store, clip.id, IndexState::indexed, std::nullopt);
            releaseClaim(indexer, clip.id);
            finishAudio(indexer, clip, 0, 0, start, handsToSpeakers(indexer));
            return;
        }
    }
    steps.lap(steps.extract);
    throwIfStopped(stop);

    std::vector<std::string> problems;
    std::vector<SoundEvent> sounds;
    try {
        sounds = indexer.audio->classifySounds(audio, clip.id);
    } catch (...) {
        problems.push_back("sounds: " + errorText(std::current_exception()));
    }
    steps.lap(steps.sounds);
    throwIfStopped(stop);
    std::string language{SpeechLanguage::autoLanguage};
    dropFailure("read the speech language",
                [&] { language = effectiveSpeechLanguage(*indexer.store, clip.projectID); });
    std::vector<TranscriptSegment> segments;
    std::exception_ptr speechFailure;
    try {
        segments = indexer.audio->transcribeIn(audio, clip.id, language, stop);
    } catch (...) {
        if (isStopped(std::current_exception())) throw;
        speechFailure = std::current_exception();
        problems.push_back("speech: " + errorText(speechFailure));
    }
    steps.lap(steps.speech);
    replaceTranscript(*indexer.store, clip.id, segments, sounds);
    if (indexer.sentences && !segments.empty()) writeSentenceVectors(indexer, clip.id, segments);
    if (clip.kind == MediaKind::audio) writeSoundShots(indexer, clip, segments, sounds);
    writeLoudness(indexer, clip.id, audio);
    steps.lap(steps.store);

    const bool toSpeakers = !speechFailure && handsToSpeakers(indexer);
    // A failed transcription is tried again on the same decoded audio; the
    // speaker stage removes it once it has read it.
    if (writeAudioProxy(indexer, clip.id, audio, stop) && !speechFailure && !toSpeakers) {
        std::error_code ignored;
        std::filesystem::remove(audio, ignored);
    }
    steps.lap(steps.proxy);
    steps.record(clip.id);
    if (!problems.empty()) {
        std::ostringstream joined;
        for (std::size_t i = 0; i < problems.size(); ++i) joined << (i ? "; " : "") << problems[i];
        indexer.log.error("audio for clip " + std::to_string(clip.id.raw) + ": " + joined.str());
    }
    if (speechFailure) {
        setAudioState(*indexer.store, clip.id, IndexState::failed, "speech: " + errorText(speechFailure));
        dropFailure("count a failure", [&] { countFailure(*indexer.store, clip.id); });
        releaseClaim(indexer, clip.id);
        countClip(indexer, clip);
        emit(indexer, IndexEvent{IndexEvent::Failed{clip.id, clip.filename + ": " + userMessage(speechFailure)}});
        emitProgress(indexer);
        return;
    }
    setAudioState(*indexer.store, clip.id, IndexState::indexed, std::nullopt);
    releaseClaim(indexer, clip.id);
    finishAudio(indexer, clip, wordCount(segments), static_cast<std::int64_t>(sounds.size()), start, toSpeakers);
}

} // namespace

void startAudioPump(Indexer& indexer) {
    startPump(indexer, &Indexer::State::audioRunning, &Indexer::State::audioPump, pumpAudio);
}

namespace {

struct TakenAudio {
    ClipID id;
    bool alone = false;
};

// The first queued clip that is not in the stage already: a clip queued
// again while it is heard waits for that run, which writes the same files.
// A suspect waits until nothing else is under way, the clips queued behind
// it going first, and nothing starts beside a suspect. `waiting` tells
// when only clips that must wait are queued.
std::optional<TakenAudio> takeAudioClip(Indexer& indexer, bool& waiting) {
    return indexer.withState([&](Indexer::State& state) -> std::optional<TakenAudio> {
        waiting = false;
        const bool quiet = quietForSuspect(state, FailedClip::Stage::audio);
        const bool besideSuspect = suspectUnderWay(state);
        const auto next = std::ranges::find_if(state.audioQueue, [&](ClipID id) {
            if (std::ranges::find(state.audioWorking, id) != state.audioWorking.end()) return false;
            return state.hearAlone.contains(id) ? quiet : !besideSuspect;
        });
        if (next == state.audioQueue.end()) {
            waiting = !state.audioQueue.empty();
            return std::nullopt;
        }
        const ClipID id = *next;
        state.audioQueue.erase(next);
        state.audioWorking.push_back(id);
        state.audioCurrent = state.audioWorking.front();
        return TakenAudio{id, state.hearAlone.contains(id)};
    });
}

void leaveAudioStage(Indexer& indexer, ClipID id) {
    indexer.withState([&](Indexer::State& state) {
        std::erase(state.audioWorking, id);
        state.audioCurrent = state.audioWorking.empty() ? std::nullopt : std::optional(state.audioWorking.front());
    });
}

bool audioQueueEmpty(Indexer& indexer) {
    return indexer.withState([](Indexer::State& state) { return state.audioQueue.empty(); });
}

// Each clip's recogniser runs on a thread of its own: where speech has no
// hardware of its own it costs a core for a while per clip, so the pump
// keeps as many clips in the stage as there are cores the visual lanes leave
// free. The slots are counted afresh at every start and every second, so
// the stage widens as the visual lanes end.
void runAudioLanes(Indexer& indexer, std::stop_token stop) {
    const auto slots = [&] {
        return indexer.withState([&](const Indexer::State& state) { return audioLanes(state, indexer.cores); });
    };
    WorkGroup lanes;
    // Whether a clip waits that cannot start yet.
    bool waiting = false;
    while (true) {
        if (lanes.busy() == 0) {
            if (stop.stop_requested() || audioQueueEmpty(indexer)) return;
            waitWhilePaused(indexer, stop);
            if (stop.stop_requested()) return;
        }
        while (!stop.stop_requested() && lanes.busy() < slots()) {
            // The pause is read before every clip; the clips already in the
            // stage finish on their own.
            if (audioQueueEmpty(indexer) || (lanes.busy() > 0 && refreshPaused(indexer))) break;
            const std::optional<TakenAudio> taken = takeAudioClip(indexer, waiting);
            if (!taken) break;
            lanes.start([&indexer, id = taken->id, alone = taken->alone, stop] {
                // What clips heard before freed, recognisers above all, goes
                // back to the system; done here, it never holds up an ending.
                // Done before the priority drops: the trim holds each of the
                // allocator's arenas in turn, the window's own among them,
                // and a thread held back by a busy machine would hold it too.
                releaseFreedMemory();
                // Audio comes only out of finished visual lanes: those keep
                // the cores they need, and the recognisers use the rest.
                lowerThreadPriority(audioNiceSteps);
                indexAudio(indexer, id, stop);
                if (alone) endSuspectRun(indexer, id, FailedClip::Stage::audio);
                leaveAudioStage(indexer, id);
            });
        }
        if (lanes.busy() > 0)
            lanes.waitForOne(std::chrono::seconds(1));
        else if (waiting && !stop.stop_requested())
            indexer.clock.sleep(suspectPoll, stop);
    }
}

} // namespace

std::int64_t audioLanes(const Indexer::State& state, std::int64_t cores) {
    std::int64_t visual = 0;
    if (state.visualRunning) {
        // Lanes that are busy, or will be as soon as they take a waiting clip.
        const auto wanted = static_cast<std::int64_t>(state.run.inFlight.size() + state.queue.size());
        visual = std::min(std::max<std::int64_t>(state.tuner.lanes, 1), wanted);
        visual = std::max(visual, static_cast<std::int64_t>(state.run.inFlight.size()));
    }
    return std::max<std::int64_t>(1, cores - visual);
}

void pumpAudio(Indexer& indexer, std::stop_token stop) {
    do {
        startHeartbeat(indexer);
        seedRates(indexer);
        runAudioLanes(indexer, stop);
        endPump(indexer, &Indexer::State::audioRunning);
    } while (resumedAfterEnding(indexer, &Indexer::State::audioRunning, &Indexer::State::audioQueue, stop));
}

void enqueueAudioClip(Indexer& indexer, ClipID id) {
    const bool queued = indexer.withState([&](Indexer::State& state) {
        if (std::find(state.audioQueue.begin(), state.audioQueue.end(), id) != state.audioQueue.end()) return false;
        state.audioQueue.push_back(id);
        return true;
    });
    if (queued) startAudioPump(indexer);
}

void indexAudio(Indexer& indexer, ClipID id, std::stop_token stop) {
    if (!indexer.audio) return;
    const std::optional<Clip> loaded = clipQuietly(indexer, id);
    if (!loaded) return;
    const StageClaim claim = claimForStage(indexer, &Indexer::State::audioQueue, id, stop);
    if (claim == StageClaim::heldBack) return;
    if (claim == StageClaim::heldElsewhere) {
        // The pump waits out the retry itself: nothing outlives the indexer.
        if (heldInThisProcessAwhile(indexer, id, stop)) {
            if (!stop.stop_requested()) enqueueAudioClip(indexer, id);
            return;
        }
        countClip(indexer, *loaded);
        emitProgress(indexer);
        return;
    }
    const LaneTuner::Instant start = indexer.clock.now();
    try {
        hearClaimed(indexer, *loaded, start, stop);
    } catch (...) {
        // Given up as the studio closes, or held back by a studio that takes
        // no writes: the row stays "indexing" with its decoded audio beside
        // it, which is how a later run knows to take the clip up again from
        // its sound.
        const std::exception_ptr error = std::current_exception();
        if (isStopped(error)) return releaseClaim(indexer, id);
        if (heldBack(indexer, &Indexer::State::audioQueue, id, error, stop)) return;
        failAudio(indexer, *loaded, error);
    }
}

std::int64_t wordCount(const std::vector<TranscriptSegment>& segments) {
    std::int64_t words = 0;
    for (const TranscriptSegment& segment : segments) {
        std::int64_t pieces = 0;
        std::istringstream text(segment.text);
        for (std::string piece; std::getline(text, piece, ' ');)
            if (!piece.empty()) ++pieces;
        words += std::max(static_cast<std::int64_t>(segment.words.size()), pieces);
    }
    return words;
}

} // namespace tarnix
