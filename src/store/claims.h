#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/failed_clip.h"
#include "domain/footage/file_stamp.h"
#include "store/studio_store.h"

namespace tarnix {

// Whether the process of that id has ended (never so for ids that name no
// one process).
bool processIsGone(std::int64_t pid);

// Claims between indexing processes.
bool claimClip(StudioStore& store, ClipID id, const IndexerID& holder, Date now);
bool heldInThisProcess(StudioStore& store, ClipID id, const IndexerID& holder, Date now);
void releaseClip(StudioStore& store, ClipID id, const IndexerID& holder);
void refreshClaims(StudioStore& store, const IndexerID& holder, Date now);
// Lets go of every claim the holder has.
void releaseClaims(StudioStore& store, const IndexerID& holder);

// A clip freed from an indexer process that ended without quitting, with
// the stages that process had under way, the failed attempts counted
// before it ended, and the process with its last beat.
struct InterruptedClip {
    ClipID clip;
    std::vector<FailedClip::Stage> stages;
    std::int64_t attempts = 0;
    std::int32_t pid = 0;
    Date beat;

    bool operator==(const InterruptedClip&) const = default;
};

// Frees the claims of the holders other than this one whose process has
// ended, and answers the freed clips that had a stage under way. Each claim
// is freed by one statement, so of two processes sweeping at once only one
// answers a given clip.
std::vector<InterruptedClip> clearDeadClaims(StudioStore& store, const IndexerID& holder);

// Indexing states and pending work.
// Clips with a stage left, by the stage that takes them next: a clip whose
// pictures are left is in `visual` alone, as the indexer queues its other
// stages itself once its pictures are done.
struct UnfinishedWork {
    std::vector<ClipID> visual;
    std::vector<ClipID> audio;
    std::vector<ClipID> faces;
    std::vector<ClipID> speakers;

    bool operator==(const UnfinishedWork&) const = default;
};

std::vector<Clip> clipsWithState(StudioStore& store, IndexState state, const IndexerID& holder, Date now);
std::vector<Clip> clipsWithAudioState(StudioStore& store, IndexState state, const IndexerID& holder, Date now);
UnfinishedWork unfinishedAndUnclaimed(StudioStore& store, const std::optional<std::vector<ClipID>>& clips, Date now);
// Sets the clip back to be read from its start unless a live indexer holds
// it, noting why it is read again; false when it is held. Its sound and
// faces are heard and seen again with it, except those of a replaced take,
// which wait for the shots of the new content (resetHeardStages).
bool resetForReindex(StudioStore& store, ClipID id, Date now, ReadAgain why);
// Sets the clip's sound and faces to be heard and seen again, from content
// that replaced the take they were read from.
void resetHeardStages(StudioStore& store, ClipID id);
ReadAgain readAgainOf(StudioStore& store, ClipID id);
std::vector<FailedClip::Stage> resetFailed(StudioStore& store, ClipID id, bool resetAttempts, Date now);
void countFailure(StudioStore& store, ClipID id);
// Shows the clip's pictures under way for a stage or a look ahead of it
// (its probe), keeping what its visual error column holds; answers the
// visual state it had, nothing when the row is gone.
std::optional<IndexState> markPicturesUnderWay(StudioStore& store, ClipID id);
// After a look ahead of the stage: the visual state back as it was, unless
// something set another meanwhile (a file written again, set back for a
// fresh read).
void putBackPicturesState(StudioStore& store, ClipID id, IndexState state);
// After a stage of the clip succeeded: clears its failed attempts unless
// another of its stages has failed or is under way, whose attempts still
// count (a clip whose sound ends the process every time must still run out
// of them, whatever its faces do meanwhile).
void clearAttempts(StudioStore& store, ClipID id);
void setAudioState(StudioStore& store, ClipID id, IndexState state, const std::optional<std::string>& error);
void setFaceState(StudioStore& store, ClipID id, IndexState state, const std::optional<std::string>& error);
// Shows the clip's stage under way. The sound or faces taken up again
// (under way already) keep what their error column holds, the notes earlier
// ends of the process left; started afresh (pending: queued, retried or set
// back for another read) they start with none. The pictures keep theirs as
// markPicturesUnderWay does.
void markUnderWay(StudioStore& store, ClipID id, FailedClip::Stage stage);

// What a stage under way keeps in its error column, with how far the
// clip's pictures had got (the sound and faces keep no progress of their
// own short of being done).
struct UnderWayNote {
    ClipID clip;
    FailedClip::Stage stage = FailedClip::Stage::visual;
    std::optional<std::string> error;
    double through = 0;

    bool operator==(const UnderWayNote&) const = default;
};

// The stages under way of that clip (of every clip without one), in id
// order and then visual, audio, faces; with `notedOnly`, only those whose
// error column holds something.
std::vector<UnderWayNote> underWayNotes(StudioStore& store, std::optional<ClipID> clip, bool notedOnly);
std::vector<FailedClip> failedClips(StudioStore& store, std::optional<ProjectID> project);
std::optional<ClipID> clipID(StudioStore& store, ProjectID project, const std::string& path);
std::optional<ProjectID> projectHolding(StudioStore& store, const std::vector<std::string>& paths);

} // namespace tarnix
