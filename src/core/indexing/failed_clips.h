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

// Frees the claims of indexer processes that ended without quitting, and
// counts each such end against the files they were reading (their read
// notes): with a crash record, against the file the crashing thread was
// reading, the others read beside it reading alone next; without one (the
// system's out-of-memory killer, a crash whose record could not be
// written, a kill from outside, a power cut), against every file read,
// each reading alone from the second such end (at once when read beside
// others), the pictures' only while they got no further. A file that ended
// the process at three crashes, or six ends without a record (so that five
// kills from outside while one good clip reads never fail it; a crash
// weighs two of them), is not read again by that reader until Retry: its clip shows failed in the stage
// that read it, "Tarnix stopped while reading <name>."; the readers with
// no stage of their own (offline copies, stills, the date sampling, the
// sync pass) are refused it as they come to it. Never throws.
void takeBackDeadClaims(Studio& studio);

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
