#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/failed_clip.h"
#include "domain/reports/crash_record.h"

namespace tarnix {

class Studio;
class StudioStore;

// A failed clip as the library window and the tools show it.
struct ClipFailure {
    Clip clip;
    std::vector<FailedClip::Stage> stages;
    // The one sentence telling the user what went wrong.
    std::string reason;

    bool operator==(const ClipFailure&) const = default;
};

// The failed clips of the project (of every project without one) in
// ascending id, each with its sentence. A plain read: no command, no timing
// row. Throws the store's error.
std::vector<ClipFailure> failedClips(Studio& studio, std::optional<ProjectID> project);

// The sentence for a failed clip, from the stored error texts of its failed
// stages joined in stage order.
std::string failureSentence(const FailedClip& failed);

// The command "retry_failed" (detail: "<n> clips" when a list is given):
// puts the failed clips of the list (every failed clip without one) back in
// the indexing queues, whatever their attempts, and answers how many. A
// store error is thrown before anything is queued: a studio another process
// holds answers that it is busy, not that nothing failed.
std::int64_t retryFailed(Studio& studio, const std::optional<std::vector<ClipID>>& clips);

// Sets the failed stages of readable failed clips back to pending and
// answers how many distinct clips that were. Without `resetAttempts` a clip
// that failed 3 times or more is left alone; without `queueNow` only face
// work is queued here, for callers that queue pending clips themselves.
// A clip a live indexer holds, or whose file cannot be read, stays failed.
// Never throws: a store error queues nothing.
std::int64_t requeueClips(Studio& studio, const std::optional<std::vector<ClipID>>& clips, bool resetAttempts,
                          bool queueNow);

// Frees the claims of indexer processes that ended without quitting. A
// clip one of them left with a stage under way counts a failed attempt, as
// a stage's own failure does, when that process ended by a fatal signal
// (its crash record says so), or on any end when the clip is suspected
// already (counted before, and reading its pictures alone). An end without
// a record (the system's out-of-memory killer, a crash whose record could
// not be written, a kill from outside, a power cut, a quit past its
// patience) says nothing by itself: it is noted against each stage the
// clips had under way (pictures, sound, faces), which from the second such
// end with no progress between (pictures read no further) read that stage
// alone, and at the sixth fail it; and against the clips whose heard sound
// the sync pass or the speakers' stage was reading, whose sound fails at
// the sixth. So a clip that ends the process without a record runs out of
// attempts too while five kills from outside fail no clip. A clip that has
// used the attempts a failed clip is given automatically shows as failed
// in the stages it had under way and is not taken up again, so that a clip
// that ends the process does not end every launch after it; a suspect runs
// its stage alone. Never throws.
void takeBackDeadClaims(Studio& studio);

// While the sync pass or the speakers' stage reads the heard sound of a
// clip it holds: a note in the clip's sound keeping the ends such reads met
// before, so that an end of the process during the read counts against the
// clip, whatever ended it (each reads one clip at a time), six leaving its
// sound failed, out of those stages until Retry or a fresh read of it;
// cleared once the read is done, which starts the count again. Never throw.
void noteSoundRead(StudioStore& store, ClipID id);
void endSoundRead(StudioStore& store, ClipID id);

// The note of a read of the clip's sound, kept while this lives.
class SoundReadNote {
public:
    SoundReadNote(StudioStore& store, ClipID id) : store_(store), id_(id) { noteSoundRead(store, id); }
    ~SoundReadNote() { endSoundRead(store_, id_); }
    SoundReadNote(const SoundReadNote&) = delete;
    SoundReadNote& operator=(const SoundReadNote&) = delete;

private:
    StudioStore& store_;
    ClipID id_;
};

// Hands the indexer the crash records left by processes that ended before
// this launch, which takeBackDeadClaims reads.
void noteCrashRecords(Studio& studio, std::vector<CrashRecord> records);

// Queues again, at the back, every stage the clips (every clip without a
// list) still lack, for the clips whose files read now and that no live
// indexer holds: pictures, sound, and faces and speakers while faces are on.
// Answers how many clips were queued. Never throws: a failed read queues
// nothing.
std::int64_t queueUnfinished(Studio& studio, const std::optional<std::vector<ClipID>>& clips);

// For clips added again or relinked: clears the failed stages of those that
// were already there and queues what they lack; answers how many clips were
// queued.
std::int64_t requeueExisting(Studio& studio, const std::vector<ClipID>& existing);

} // namespace tarnix
