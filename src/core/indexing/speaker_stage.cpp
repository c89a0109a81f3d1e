/*
 * Works out who speaks when in the queued clips and stores the turns. Enqueuing adds ids to a
 * queue in the indexer's shared state and starts a pump, which drains it through speakerClip; that
 * claims a clip, has speakersOfClip analyse it and releases the claim. The decoded audio left by
 * the audio stage is the preferred source, and it is removed only after a clip is done with, so a
 * clip that is held back can use it again.
 */
#include "core/indexing/speaker_stage.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <unordered_set>

#include "core/footage/clip_access.h"
#include "core/indexing/diarizer.h"
#include "core/indexing/failed_clips.h"
#include "core/indexing/heartbeat.h"
#include "core/indexing/stage_support.h"
#include "core/indexing/studio_holds.h"
#include "core/indexing/visual_bookkeeping.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/random_uuid.h"
#include "domain/base/stopping.h"
#include "media/pcm_audio.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/speaker_turns.h"
#include "store/usage.h"

namespace tarnix {

namespace {

constexpr std::int64_t speakerRate = SpeakerSegmentation::sampleRate;

void storeTurns(Indexer& indexer, const Clip& clip, const SpeakerAnalyzer& analyzer,
                const std::vector<DiarizedTurn>& turns) {
    std::vector<NewTurn> rows;
    rows.reserve(turns.size());
    for (const DiarizedTurn& turn : turns) rows.push_back({{turn.start, turn.end}, turn.speaker, turn.embedding});
    replaceSpeakerTurns(*indexer.store, clip.id, analyzer.name(), rows);
}

// Decodes into a temporary file of its own, removed on every way out.
std::optional<std::vector<float>> decodeInto(Indexer& indexer, const std::filesystem::path& source, ClipID id) {
    // The random part keeps two decodes of the same clip from writing to one file.
    const std::filesystem::path temporary =
        std::filesystem::temp_directory_path() /
        ("tarnix-speakers-" + std::to_string(id.raw) + "-" + randomUUID(LetterCase::upper) + ".caf");
    // Set up before the extraction, so a half-written file goes too. It holds a reference, so the
    // path must be declared before it, and it uses the error code form because a destructor must
    // not throw.
    struct Remove {
        const std::filesystem::path& file;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    } remove{temporary};
    // Nothing returned means that the source has no sound, which speakersOfClip stores as a clip
    // without turns; other trouble is thrown.
    if (!indexer.media->extractAudio(source, temporary)) return std::nullopt;
    PCMAudio audio = PCMAudio::read(temporary);
    if (audio.sampleRate != speakerRate)
        throw PCMAudio::ReadError::unsupported(std::to_string(audio.sampleRate) + " Hz, expected " +
                                               std::to_string(speakerRate));
    return std::move(audio.samples);
}

// A missing file, a directory and a file without the owner's read permission all give false, which
// sends speakerAudio on to the proxy.
bool readable(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return false;
    const std::filesystem::perms perms = std::filesystem::status(file, error).permissions();
    return !error && (perms & std::filesystem::perms::owner_read) != std::filesystem::perms::none;
}

// The audio stage keeps the analysis audio for this stage when it hands a
// clip on; once the clip's audio proxy exists nothing else needs it.
void removeKeptAudio(Indexer& indexer, ClipID id) {
    std::error_code ignored;
    if (!std::filesystem::exists(indexer.proxy.audioProxy(id), ignored)) return;
    std::optional<Clip> row;
    // If the row cannot be read, nobody can tell whether the audio is still needed, so it is kept.
    try {
        row = clip(*indexer.store, id);
    } catch (...) {
        return;
    }
    // A failed transcription is tried again on the same decoded audio.
    if (!row || row->audioState != IndexState::indexed) return;
    std::filesystem::remove(analysisAudio(indexer, id), ignored);
}

} // namespace

void enqueueSpeakers(Indexer& indexer, const std::vector<ClipID>& clips) {
    if (!indexer.speakers) return;
    const bool queued = indexer.withState([&](Indexer::State& state) {
        const std::unordered_set<ClipID> waiting(state.speakerQueue.begin(), state.speakerQueue.end());
        std::vector<ClipID> fresh;
        // Asking for a clip again takes it off the unreachable set, even when it is already
        // waiting in the queue.
        for (ClipID id : clips) state.unreachable.erase(id);
        // Checked against both the queue and the ids gathered so far: with 3 waiting, a request
        // for 3, 5 and 5 adds 5 once.
        for (ClipID id : clips)
            if (!waiting.contains(id) && std::find(fresh.begin(), fresh.end(), id) == fresh.end()) fresh.push_back(id);
        state.speakerQueue.insert(state.speakerQueue.end(), fresh.begin(), fresh.end());
        return !fresh.empty();
    });
    if (queued) startPump(indexer, &Indexer::State::speakerRunning, &Indexer::State::speakerPump, pumpSpeakers);
}

void pumpSpeakers(Indexer& indexer, std::stop_token stop) {
    // A clip may be queued after the drain has found nothing and before the pump is marked as
    // ended. The test after endPump picks it up; without it the clip would wait for the next
    // request.
    do {
        startHeartbeat(indexer);
        drainQueue(indexer, &Indexer::State::speakerQueue, &Indexer::State::speakersCurrent, speakerClip, stop);
        endPump(indexer, &Indexer::State::speakerRunning);
    } while (resumedAfterEnding(indexer, &Indexer::State::speakerRunning, &Indexer::State::speakerQueue, stop));
}

void speakerClip(Indexer& indexer, ClipID id, std::stop_token stop) {
    if (!indexer.speakers) return;
    const std::optional<Clip> loaded = clipQuietly(indexer, id);
    if (loaded) {
        // Apart from being held back or taken, any outcome of the claim falls through to the
        // cleanup without analysing the clip.
        const StageClaim claim = claimForStage(indexer, &Indexer::State::speakerQueue, id, stop);
        // Tried again later on the same decoded audio.
        if (claim == StageClaim::heldBack) return;
        if (claim == StageClaim::taken) {
            const bool ended = speakersOfClip(indexer, *loaded, *indexer.speakers, stop);
            // Released whether or not the clip ended, since a held-back clip has to be claimed
            // anew. Only the cleanup is skipped for it.
            releaseClaim(indexer, id);
            if (!ended) return;
        }
    }
    removeKeptAudio(indexer, id);
}

// True means that this run is finished with the clip, which includes failed, unreachable and
// stopped ones; false means only that it was held back and its kept audio must stay.
bool speakersOfClip(Indexer& indexer, const Clip& clip, const SpeakerAnalyzer& analyzer, std::stop_token stop) {
    const LaneTuner::Instant start = indexer.clock.now();
    try {
        // A photo or a clip without sound has nothing to analyse. It is still marked indexed, with
        // no turns, so that it does not count as unfinished.
        if (!clip.hasAudio || clip.kind == MediaKind::photo) {
            storeTurns(indexer, clip, analyzer, {});
            updateSpeakerState(*indexer.store, clip.id, IndexState::indexed);
            return true;
        }
        updateSpeakerState(*indexer.store, clip.id, IndexState::indexing);
        // Its heard sound is read until the turns are stored.
        const ClipAccess::Scoped reading = indexer.access->read(clip, Reader::speakers);
        const std::optional<std::vector<float>> samples = speakerAudio(indexer, clip);
        if (!samples) {
            // Noted so that a later run takes the short way out above. Failing to note it does not
            // fail the clip.
            dropFailure("note a clip without sound", [&] { setHasAudio(*indexer.store, clip.id, false); });
            storeTurns(indexer, clip, analyzer, {});
            updateSpeakerState(*indexer.store, clip.id, IndexState::indexed);
            return true;
        }
        // The diarizer is a value over the shared analyzer, run on the pump's
        // own thread, so the other pumps go on meanwhile.
        const Diarizer diarizer(indexer.speakers, DiarizationOptions::speakerStage());
        const std::vector<DiarizedTurn> turns = diarizer.diarize(*samples, stop);
        // The turns go in before the state changes, so a clip is not called indexed while its
        // turns are missing. An error in storing them leads to the handler below.
        storeTurns(indexer, clip, analyzer, turns);
        updateSpeakerState(*indexer.store, clip.id, IndexState::indexed);
        // Distinct speakers, for the timing note: turns by speakers 0, 1 and 0 count as 3 turns
        // and 2 voices.
        std::set<std::int64_t> voices;
        for (const DiarizedTurn& turn : turns) voices.insert(turn.speaker);
        const double elapsed = std::chrono::duration<double>(indexer.clock.now() - start).count();
        dropFailure("record a timing", [&] {
            recordTiming(*indexer.store, "index_speakers", elapsed * 1000,
                         "dur=" + footageText(clip.duration) + " turns=" + std::to_string(turns.size()) +
                             " voices=" + std::to_string(voices.size()));
        });
        return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Given up as the studio closes: the row stays "indexing" for the
        // next run to take up.
        if (isStopped(error)) return true;
        // Comes after the test for stopping and before any state is written, so neither a stop nor
        // a hold is recorded as a failure.
        if (heldBack(indexer, &Indexer::State::speakerQueue, clip.id, error, stop)) return false;
        // A clip whose file cannot be reached goes back to pending and waits for the file, without
        // an error in the log; anything else is logged and marked failed.
        const bool unreachable = indexer.access->clipIsUnreachable(clip, error);
        if (!unreachable)
            indexer.log.error("speakers for clip " + std::to_string(clip.id.raw) + ": " + errorText(error));
        dropFailure("store the speaker state", [&] {
            updateSpeakerState(*indexer.store, clip.id, unreachable ? IndexState::pending : IndexState::failed);
        });
        if (unreachable) awaitFile(indexer, clip.id);
        return true;
    }
}

// Tries the kept analysis audio, then the clip's own file, then its audio proxy. Only the last two
// need decoding into a temporary file.
std::optional<std::vector<float>> speakerAudio(Indexer& indexer, const Clip& clip) {
    const std::filesystem::path kept = analysisAudio(indexer, clip.id);
    std::error_code ignored;
    if (std::filesystem::exists(kept, ignored)) {
        try {
            PCMAudio audio = PCMAudio::read(kept);
            // Kept audio at another rate is passed over just like a damaged file, because the
            // samples are handed on without their rate.
            if (audio.sampleRate == speakerRate) return std::move(audio.samples);
        } catch (...) {
            // Decoded again below.
        }
    }
    std::optional<std::filesystem::path> source;
    // An error in opening the clip leaves the source empty instead of ending the search, so the
    // proxy still gets its turn.
    dropFailure("open a clip", [&] { source = indexer.access->open(clip).url; });
    if (source && readable(*source)) return decodeInto(indexer, *source, clip.id);
    const std::filesystem::path proxy = indexer.proxy.audioProxy(clip.id);
    if (std::filesystem::exists(proxy, ignored)) return decodeInto(indexer, proxy, clip.id);
    // The handler in speakersOfClip receives this and asks whether the clip is unreachable, which
    // decides between pending and failed.
    throw std::filesystem::filesystem_error("No such file", source.value_or(std::filesystem::path(clip.path)),
                                            std::make_error_code(std::errc::no_such_file_or_directory));
}

} // namespace tarnix
