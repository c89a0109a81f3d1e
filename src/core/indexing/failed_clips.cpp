#include "core/indexing/failed_clips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/footage/reachability.h"
#include "core/indexing/indexer.h"
#include "core/indexing/progress.h"
#include "core/indexing/speaker_stage.h"
#include "core/indexing/stage_support.h"
#include "core/indexing/work_queues.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/text.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/settings.h"

namespace tarnix {

namespace {

// A clip that has failed this often is retried only when the user asks.
constexpr std::int64_t automaticAttempts = 3;

// What a stage keeps as its error when the process indexing it ended.
constexpr std::string_view interruptedError = "the process indexing the clip ended before the stage was done";

bool containsAny(std::string_view text, std::initializer_list<std::string_view> needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [text](std::string_view needle) { return text.find(needle) != std::string_view::npos; });
}

bool onlyStage(const FailedClip& failed, FailedClip::Stage stage) {
    return failed.stages == std::vector<FailedClip::Stage>{stage};
}

} // namespace

std::string failureSentence(const FailedClip& failed) {
    std::string errors;
    for (FailedClip::Stage stage : failed.stages) {
        const auto error = failed.errors.find(stage);
        if (error == failed.errors.end()) continue;
        if (!errors.empty()) errors += ' ';
        errors += error->second;
    }
    const std::string& name = failed.clip.filename;
    // The clip may well be what ended the process: told first, whatever
    // another stage left.
    if (errors.find(interruptedError) != std::string::npos) return "Tarnix stopped while reading " + name + ".";
    // The negative numbers are the codes media frameworks give for a format
    // they do not know, a file they cannot parse and a missing decoder or
    // encoder; the format wins over a full disk reported by another stage.
    if (lowercased(errors).find("unsupported") != std::string::npos ||
        containsAny(errors, {"-11828", "-11829", "-11833", "-11834", "No video or audio track"}))
        return "Tarnix can't read " + name + ". The format isn't supported.";
    if (containsAny(errors, {"database or disk is full", "ENOSPC", "No space left"}))
        return "The disk is full. Free some space and try again.";
    // SQLite's words for a lock another connection held past the wait: the
    // clip's file was never the trouble.
    if (containsAny(errors, {"database is locked", "database table is locked"}))
        return "The studio was busy while Tarnix indexed " + name + ". Try again.";
    if (errors.starts_with("speech:"))
        return name + " couldn't be transcribed. Try again when this computer is online.";
    if (onlyStage(failed, FailedClip::Stage::faces)) return "Tarnix couldn't look for faces in " + name + ".";
    if (onlyStage(failed, FailedClip::Stage::audio)) return "Tarnix couldn't read the audio in " + name + ".";
    return "Tarnix couldn't read " + name + ".";
}

std::vector<ClipFailure> failedClips(Studio& studio, std::optional<ProjectID> project) {
    std::vector<ClipFailure> failures;
    for (FailedClip& failed : failedClips(*studio.store, project)) {
        std::string reason = failureSentence(failed);
        failures.push_back(ClipFailure{std::move(failed.clip), std::move(failed.stages), std::move(reason)});
    }
    return failures;
}

namespace {

// What requeueClips does, except that a store error (a studio another
// process holds, say) is thrown before anything is queued.
std::int64_t requeue(Studio& studio, const std::optional<std::vector<ClipID>>& clips, bool resetAttempts,
                     bool queueNow) {
    const std::vector<FailedClip> failed = failedClips(*studio.store, std::nullopt);
    const std::optional<std::unordered_set<ClipID>> wanted =
        clips ? std::optional(std::unordered_set<ClipID>(clips->begin(), clips->end())) : std::nullopt;

    std::vector<const FailedClip*> retried;
    for (const FailedClip& record : failed) {
        if (wanted && !wanted->contains(record.clip.id)) continue;
        if (!resetAttempts && record.attempts >= automaticAttempts) continue;
        try {
            if (!clipReads(studio, record.clip)) continue;
        } catch (...) {
            continue;
        }
        retried.push_back(&record);
    }
    // In one transaction: a studio that refuses a write resets none of them.
    std::vector<std::vector<FailedClip::Stage>> resets;
    if (!retried.empty())
        studio.store->transaction([&] {
            resets.clear();
            for (const FailedClip* record : retried)
                resets.push_back(resetFailed(*studio.store, record->clip.id, resetAttempts, Date::now()));
        });

    std::vector<ClipID> visual, audio, faces;
    for (std::size_t i = 0; i < retried.size(); ++i) {
        const Clip& clip = retried[i]->clip;
        const auto has = [&reset = resets[i]](FailedClip::Stage stage) {
            return std::find(reset.begin(), reset.end(), stage) != reset.end();
        };
        // The indexer queues a clip's audio and face work itself once its
        // visual stage is done.
        if (has(FailedClip::Stage::visual)) {
            visual.push_back(clip.id);
            continue;
        }
        if (has(FailedClip::Stage::audio) && clip.kind != MediaKind::photo) audio.push_back(clip.id);
        if (has(FailedClip::Stage::faces)) faces.push_back(clip.id);
    }

    if (queueNow) {
        enqueue(studio.indexer, visual);
        enqueueAudio(studio.indexer, audio);
    }
    if (!faces.empty()) {
        bool enabled = false;
        dropFailure("read whether faces are on", [&] { enabled = facesEnabled(*studio.store); });
        if (enabled) enqueueFaces(studio.indexer, faces);
    }

    std::unordered_set<ClipID> distinct(visual.begin(), visual.end());
    distinct.insert(audio.begin(), audio.end());
    distinct.insert(faces.begin(), faces.end());
    const auto count = static_cast<std::int64_t>(distinct.size());
    if (count > 0) studio.log.notice(format("retry_failed: %lld clips queued again", static_cast<long long>(count)));
    return count;
}

} // namespace

std::int64_t retryFailed(Studio& studio, const std::optional<std::vector<ClipID>>& clips) {
    const std::optional<std::string> detail =
        clips ? std::optional(std::to_string(clips->size()) + " clips") : std::nullopt;
    return runCommand(studio, "retry_failed", detail, [&] { return requeue(studio, clips, true, true); });
}

std::int64_t requeueClips(Studio& studio, const std::optional<std::vector<ClipID>>& clips, bool resetAttempts,
                          bool queueNow) {
    std::int64_t count = 0;
    dropFailure("queue failed clips again", [&] { count = requeue(studio, clips, resetAttempts, queueNow); });
    return count;
}

namespace {

// Whether the clip's holder ended by a fatal signal after its last beat: a
// record of an older process that had the same id is from before that beat.
bool endedByCrash(const std::vector<CrashRecord>& crashes, const InterruptedClip& interrupted) {
    return std::any_of(crashes.begin(), crashes.end(), [&](const CrashRecord& crash) {
        return crash.pid == interrupted.pid &&
               crash.at.secondsSince1970 >= std::floor(interrupted.beat.secondsSince1970);
    });
}

bool pictures(const InterruptedClip& interrupted) {
    const auto& stages = interrupted.stages;
    return std::find(stages.begin(), stages.end(), FailedClip::Stage::visual) != stages.end();
}

// An end without a crash record still counts against a suspect: a clip
// counted before whose pictures were under way, which it reads alone, so
// that a clip over which the system ends the process (out of memory) runs
// out of attempts too. Attempts its sound or faces failed by themselves
// make no suspect of a clip killed while it reads its faces.
bool counts(const std::vector<CrashRecord>& crashes, const InterruptedClip& interrupted) {
    return endedByCrash(crashes, interrupted) || (interrupted.attempts > 0 && pictures(interrupted));
}

// Ends without a crash record met while a stage of a clip was under way (a
// kill by the system or a watchdog, a crash whose record could not be
// written, or the user's own kill: nothing tells them apart), kept in that
// stage's error column while the stage is not done, with how far the
// clip's pictures had got when it is the pictures'. One says nothing; from
// the second the clip is a suspect and reads that stage alone; the sixth
// leaves the stage failed. Six, so that five kills from outside while one
// good clip reads never fail it. Pictures that got further between two
// ends start again from one, a stage that ends (done or failed) clears the
// note with its error column, and an end the stage was not under way at
// leaves its count as it was: a suspect waiting for its turn to read alone
// is no less suspect for it.
struct QuietEnds {
    std::int64_t count = 0;
    double through = 0;
};

constexpr std::int64_t suspectAfter = 2;
constexpr std::int64_t quietEndsToFail = 6;
// Written and read back: the point to the last bit, so that no progress
// reads as no progress.
constexpr char quietNote[] = ": %lld ends without a crash record, at %.17g s";
constexpr char quietNoteRead[] = ": %lld ends without a crash record, at %lg s";

std::string noteText(const QuietEnds& ends) {
    return std::string(interruptedError) + format(quietNote, static_cast<long long>(ends.count), ends.through);
}

std::optional<QuietEnds> noted(const std::optional<std::string>& error) {
    if (!error || !error->starts_with(interruptedError)) return std::nullopt;
    long long count = 0;
    double through = 0;
    if (std::sscanf(error->c_str() + interruptedError.size(), quietNoteRead, &count, &through) != 2)
        return std::nullopt;
    return QuietEnds{count, through};
}

// The stage's ends without a crash record, this one counted: the earlier
// ones still count only while its pictures got no further.
QuietEnds quietEnds(const UnderWayNote& stage) {
    const std::optional<QuietEnds> before = noted(stage.error);
    const std::int64_t earlier = before && before->through == stage.through ? before->count : 0;
    return QuietEnds{earlier + 1, stage.through};
}

void setStageState(StudioStore& store, ClipID id, FailedClip::Stage stage, IndexState state,
                   const std::optional<std::string>& error) {
    switch (stage) {
    case FailedClip::Stage::visual:
        setIndexState(store, id, state, error);
        break;
    case FailedClip::Stage::audio:
        setAudioState(store, id, state, error);
        break;
    case FailedClip::Stage::faces:
        setFaceState(store, id, state, error);
        break;
    }
}

// Fails the stages the process had under way, as a stage's own failure
// does; answers the record the failure is told with.
FailedClip failInterrupted(StudioStore& store, InterruptedClip interrupted, std::int64_t attempts) {
    FailedClip failed;
    failed.clip.id = interrupted.clip;
    failed.attempts = attempts;
    const std::string error(interruptedError);
    for (FailedClip::Stage stage : interrupted.stages) {
        setStageState(store, interrupted.clip, stage, IndexState::failed, error);
        failed.errors[stage] = error;
    }
    failed.stages = std::move(interrupted.stages);
    return failed;
}

// Notes an end without a crash record against each stage of the clip that
// was under way; answers the clip with the stages that have met their
// sixth, nothing when none has.
std::optional<InterruptedClip> noteQuietEnd(StudioStore& store, InterruptedClip interrupted) {
    std::vector<FailedClip::Stage> failing;
    for (const UnderWayNote& stage : underWayNotes(store, interrupted.clip, false)) {
        if (std::find(interrupted.stages.begin(), interrupted.stages.end(), stage.stage) == interrupted.stages.end())
            continue;
        const QuietEnds ends = quietEnds(stage);
        if (ends.count < quietEndsToFail)
            setStageState(store, interrupted.clip, stage.stage, IndexState::indexing, noteText(ends));
        else
            failing.push_back(stage.stage);
    }
    if (failing.empty()) return std::nullopt;
    interrupted.stages = std::move(failing);
    return interrupted;
}

// Counts the end against a clip whose heard sound the sync pass or the
// speakers' stage was reading; answers the clip with its sound to fail at
// the sixth.
std::optional<InterruptedClip> noteSoundReadEnd(StudioStore& store, const InterruptedClip& interrupted) {
    const std::optional<QuietEnds> before = noted(interrupted.soundRead);
    if (!before) return std::nullopt;
    const QuietEnds ends{before->count + 1, 0};
    if (ends.count < quietEndsToFail) {
        setSoundReadNote(store, interrupted.clip, noteText(ends));
        return std::nullopt;
    }
    InterruptedClip spent = interrupted;
    spent.stages = {FailedClip::Stage::audio};
    return spent;
}

} // namespace

void noteSoundRead(StudioStore& store, ClipID id) {
    dropFailure("note a read of a clip's sound",
                [&] { setSoundReadNote(store, id, noteText(noted(soundReadNote(store, id)).value_or(QuietEnds{}))); });
}

void endSoundRead(StudioStore& store, ClipID id) {
    dropFailure("end a read of a clip's sound", [&] { setSoundReadNote(store, id, std::nullopt); });
}

void noteCrashRecords(Studio& studio, std::vector<CrashRecord> records) {
    studio.indexer.withState([&](Indexer::State& state) { state.crashes = std::move(records); });
}

void takeBackDeadClaims(Studio& studio) {
    const std::vector<CrashRecord> crashes =
        studio.indexer.withState([](Indexer::State& state) { return state.crashes; });
    std::vector<std::pair<ClipID, FailedClip::Stage>> alone;
    std::vector<FailedClip> given;
    dropFailure("clear dead claims", [&] {
        std::vector<std::pair<ClipID, FailedClip::Stage>> suspects;
        std::vector<FailedClip> failing;
        // Freed, counted and failed together: a launch that ends halfway
        // frees no claim whose attempt it has not counted.
        studio.store->transaction([&] {
            suspects.clear();
            failing.clear();
            // Its automatic attempts used up, so that resuming does not take
            // it up again; Retry does.
            const auto giveUp = [&](InterruptedClip spent) {
                for (std::int64_t attempt = spent.attempts; attempt < automaticAttempts; ++attempt)
                    countFailure(*studio.store, spent.clip);
                failing.push_back(failInterrupted(*studio.store, std::move(spent), automaticAttempts));
            };
            for (InterruptedClip& interrupted : clearDeadClaims(*studio.store, studio.indexer.me)) {
                // A read of its heard sound counts whatever ended it: the
                // stages that read it read one clip at a time.
                if (std::optional<InterruptedClip> spent = noteSoundReadEnd(*studio.store, interrupted))
                    giveUp(std::move(*spent));
                if (interrupted.stages.empty()) continue;
                if (!counts(crashes, interrupted)) {
                    if (std::optional<InterruptedClip> spent = noteQuietEnd(*studio.store, std::move(interrupted)))
                        giveUp(std::move(*spent));
                    continue;
                }
                countFailure(*studio.store, interrupted.clip);
                const std::int64_t attempts = interrupted.attempts + 1;
                if (attempts < automaticAttempts) {
                    if (pictures(interrupted)) suspects.push_back({interrupted.clip, FailedClip::Stage::visual});
                    continue;
                }
                failing.push_back(failInterrupted(*studio.store, std::move(interrupted), attempts));
            }
            // Suspects noted by earlier launches too: one that a quit left
            // before it ran alone still runs alone.
            for (const UnderWayNote& stage : underWayNotes(*studio.store, std::nullopt, true))
                if (const std::optional<QuietEnds> ends = noted(stage.error); ends && ends->count >= suspectAfter)
                    suspects.push_back({stage.clip, stage.stage});
        });
        alone = std::move(suspects);
        given = std::move(failing);
    });
    studio.indexer.withState([&](Indexer::State& state) {
        for (const auto& [id, stage] : alone) (state.*suspectsOf(stage)).insert(id);
    });
    for (FailedClip& failed : given) {
        dropFailure("read a failed clip", [&] {
            if (std::optional<Clip> row = clip(*studio.store, failed.clip.id)) failed.clip = std::move(*row);
        });
        studio.log.notice(format("clip %lld left failed after %lld attempts, the last ended with the process",
                                 static_cast<long long>(failed.clip.id.raw), static_cast<long long>(failed.attempts)));
        emit(studio.indexer, IndexEvent{IndexEvent::Failed{failed.clip.id, failureSentence(failed)}});
    }
}

namespace {

// Whether the clip's row still exists and its file can be read now.
bool fileReads(Studio& studio, ClipID id) {
    bool reads = false;
    dropFailure("read a clip", [&] {
        const std::optional<Clip> row = clip(*studio.store, id);
        reads = row && clipReads(studio, *row);
    });
    return reads;
}

} // namespace

std::int64_t queueUnfinished(Studio& studio, const std::optional<std::vector<ClipID>>& clips) {
    UnfinishedWork work;
    bool facesOn = false;
    dropFailure("read unfinished work", [&] {
        work = unfinishedAndUnclaimed(*studio.store, clips, Date::now());
        facesOn = facesEnabled(*studio.store);
    });
    // Faces switched off leave their stages pending, which is no work; so
    // does the speakers' stage on a computer without a speaker model, which
    // would count clips as queued that no stage takes.
    if (!facesOn) work.faces.clear();
    if (!facesOn || !studio.indexer.speakers) work.speakers.clear();
    // Each clip's file is tried once, whatever stages it lacks.
    const std::array<std::vector<ClipID>*, 4> stages{&work.visual, &work.audio, &work.faces, &work.speakers};
    std::unordered_map<ClipID, bool> reads;
    for (const std::vector<ClipID>* stage : stages)
        for (ClipID id : *stage)
            if (!reads.contains(id)) reads.emplace(id, fileReads(studio, id));
    for (std::vector<ClipID>* stage : stages) std::erase_if(*stage, [&](ClipID id) { return !reads.at(id); });
    enqueue(studio.indexer, work.visual);
    enqueueAudio(studio.indexer, work.audio);
    enqueueFaces(studio.indexer, work.faces);
    enqueueSpeakers(studio.indexer, work.speakers);
    return static_cast<std::int64_t>(
        std::count_if(reads.begin(), reads.end(), [](const auto& read) { return read.second; }));
}

std::int64_t requeueExisting(Studio& studio, const std::vector<ClipID>& existing) {
    if (existing.empty()) return 0;
    requeueClips(studio, existing, true, false);
    return queueUnfinished(studio, existing);
}

} // namespace tarnix
