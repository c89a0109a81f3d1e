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

#include "core/footage/clip_access.h"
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
#include "store/read_notes.h"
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
    if (errors.find(interruptedError) != std::string::npos || errors == stoppedWhileReading(name))
        return stoppedWhileReading(name);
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
    // Taken up by the user's word: the ends the files met start again for
    // every reader of them, the offline copies' and the sync pass's too,
    // whose clips need not show failed.
    if (resetAttempts) forgetReadEnds(*studio.store, clips);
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

// The crash record the process left, if it ended by a fatal signal after
// its first read began: a record of an older process that had the same id
// is from before that.
const CrashRecord* crashOf(const std::vector<CrashRecord>& crashes, std::int32_t pid, Date firstRead) {
    for (const CrashRecord& crash : crashes)
        if (crash.pid == pid && crash.at.secondsSince1970 >= std::floor(firstRead.secondsSince1970)) return &crash;
    return nullptr;
}

// The indexing stage a reader's work on a clip belongs to, which fails
// when that read has ended the process too often; none for the readers
// whose files are only refused (stills, offline copies, the date sampling,
// the sync pass).
std::optional<FailedClip::Stage> stageOf(std::string_view reader) {
    switch (readerFromText(reader).value_or(Reader::stills)) {
    case Reader::probe:
    case Reader::pictures:
    case Reader::fingerprints:
        return FailedClip::Stage::visual;
    case Reader::sound:
    case Reader::speakers:
        return FailedClip::Stage::audio;
    case Reader::faces:
        return FailedClip::Stage::faces;
    case Reader::dates:
    case Reader::stills:
    case Reader::proxy:
    case Reader::sync:
        return std::nullopt;
    }
    return std::nullopt;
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

// One file as one reader read it when the process ended.
struct EndedRead {
    std::string path;
    std::string reader;
    std::optional<ClipID> clip;

    bool operator==(const EndedRead&) const = default;
};

// What one end of the process counts: against the file the crashing
// thread was reading when its crash record says so, the files read beside
// it only reading alone next; without a record (the system's out-of-memory
// killer, a crash whose record could not be written, a kill from outside,
// a power cut: nothing tells them apart), against every file read, each
// reading alone from the second such end, or at once when it was read
// beside others. The pictures' ends without a record count only while
// they got no further. Answers the new counts.
std::vector<std::pair<EndedRead, ReadEnds>> countEnd(StudioStore& store, const std::vector<EndedRead>& reads,
                                                     const CrashRecord* crash) {
    const bool told =
        crash && !crash->reading.empty() && std::any_of(reads.begin(), reads.end(), [&](const EndedRead& read) {
            return read.path == crash->reading && read.reader == crash->reader;
        });
    std::vector<std::pair<EndedRead, ReadEnds>> counted;
    for (const EndedRead& read : reads) {
        ReadEnds ends{read.path, read.reader};
        for (ReadEnds& before : readEndsOf(store, read.path))
            if (before.reader == read.reader) ends = std::move(before);
        if (told) {
            if (read.path == crash->reading && read.reader == crash->reader)
                ++ends.crashes;
            else
                ends.alone = true;
        } else {
            if (read.clip && stageOf(read.reader) == FailedClip::Stage::visual) {
                const double through = clip(store, *read.clip).value_or(Clip{}).indexThrough;
                if (through != ends.through) ends.quiet = 0;
                ends.through = through;
            }
            ++ends.quiet;
            ends.alone = ends.alone || reads.size() > 1 || ends.quiet >= 2;
        }
        setReadEnds(store, ends);
        counted.emplace_back(read, std::move(ends));
    }
    return counted;
}

// Fails the clip's stage as a stage's own failure does, its automatic
// attempts used up so that resuming does not take it up again (Retry
// does); answers the record the failure is told with.
std::optional<FailedClip> giveUp(StudioStore& store, ClipID id, FailedClip::Stage stage) {
    const std::optional<Clip> row = clip(store, id);
    if (!row) return std::nullopt;
    const std::string error(interruptedError);
    setStageState(store, id, stage, IndexState::failed, error);
    store.connection()->run("UPDATE clip SET failed_attempts = max(failed_attempts, ?) WHERE id = ?",
                            {automaticAttempts, id});
    FailedClip failed;
    failed.clip = *row;
    failed.attempts = automaticAttempts;
    failed.stages = {stage};
    failed.errors[stage] = error;
    return failed;
}

} // namespace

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
        // frees no note whose end it has not counted.
        studio.store->transaction([&] {
            suspects.clear();
            failing.clear();
            clearDeadClaims(*studio.store, studio.indexer.me);
            const std::vector<ReadNote> dead = clearDeadReads(*studio.store, studio.access->holder());
            for (auto first = dead.begin(); first != dead.end();) {
                const auto last = std::find_if(first, dead.end(),
                                               [pid = first->pid](const ReadNote& note) { return note.pid != pid; });
                // Each file and reader once, however many reads of it the
                // process had under way.
                std::vector<EndedRead> reads;
                Date firstRead = first->started;
                for (auto note = first; note != last; ++note) {
                    firstRead = std::min(firstRead, note->started,
                                         [](Date a, Date b) { return a.secondsSince1970 < b.secondsSince1970; });
                    const EndedRead read{note->path, note->reader, note->clip};
                    if (std::find(reads.begin(), reads.end(), read) == reads.end()) reads.push_back(read);
                }
                for (const auto& [read, ends] :
                     countEnd(*studio.store, reads, crashOf(crashes, first->pid, firstRead))) {
                    const std::optional<FailedClip::Stage> stage = stageOf(read.reader);
                    if (!read.clip || !stage) continue;
                    if (spent(ends)) {
                        if (std::optional<FailedClip> failed = giveUp(*studio.store, *read.clip, *stage))
                            failing.push_back(std::move(*failed));
                    } else if (ends.alone) {
                        suspects.push_back({*read.clip, *stage});
                    }
                }
                first = last;
            }
        });
        alone = std::move(suspects);
        given = std::move(failing);
    });
    studio.indexer.withState([&](Indexer::State& state) {
        for (const auto& [id, stage] : alone) (state.*suspectsOf(stage)).insert(id);
    });
    for (const FailedClip& failed : given) {
        studio.log.notice(format("clip %lld left failed: reading it ended the process too often",
                                 static_cast<long long>(failed.clip.id.raw)));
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
