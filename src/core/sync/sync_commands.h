#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/sync/sync_stage.h"
#include "domain/base/error.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/shot.h"
#include "domain/time/clip_sync.h"
#include "domain/time/sync_group.h"
#include "domain/time/sync_state.h"
#include "domain/time/time_range.h"

namespace tarnix {

class Studio;

// Why a hand-set sync was refused; what() is the sentence a tool answers.
class SyncError : public Error {
public:
    enum class Case { noClip, badRate, sameClip, otherProject, badOffset };

    static SyncError noClip(ClipID clip);
    static SyncError badRate(double rate);
    static SyncError badOffset();
    static SyncError sameClip();
    static SyncError otherProject();

    Case which() const { return case_; }

private:
    SyncError(Case which, const std::string& sentence) : Error(sentence), case_(which) {}
    Case case_;
};

// Rows and states to write together, with the undo step's name.
struct SyncChange {
    std::vector<ClipSync> upserts;
    std::vector<ClipID> deletes;
    std::vector<ClipID> affected;
    std::unordered_map<ClipID, SyncState> states;
    std::string actionName;
};

// The same moment of a shot on another camera of its sync group.
struct Angle {
    Shot shot;
    Clip clip;
    TimeRange range; // on that clip

    bool operator==(const Angle&) const = default;
};

// Every command writes groups in one form: a root clip with a row onto
// itself, and one row straight onto the root for every other member.

// The project's rows, by reference, then clip.
std::vector<ClipSync> syncs(Studio& studio, ProjectID project);
// Marks the listed clips (all clips without a list) pending and passes
// their projects now, in the order the projects first appear.
std::vector<SyncPass> syncClips(Studio& studio, const std::optional<std::vector<ClipID>>& clips);
// Puts the clip on the reference's group clock by hand; later passes leave
// it alone. Throws SyncError before writing anything.
ClipSync setSync(Studio& studio, ClipID clip, ClipID reference, double offset, double rate);
// Takes the clips out of their groups and out of later passes.
void removeSync(Studio& studio, const std::vector<ClipID>& clips);
std::vector<Angle> angles(Studio& studio, ShotID shot);
std::vector<Angle> anglesOfShot(Studio& studio, ShotID shot);

// Writes the change in one transaction and registers its undo step.
void applySyncChange(Studio& studio, const SyncChange& change);

// The hooks through which indexing hands clips to the sync stage; store
// failures are dropped.
void queueClipSync(Studio& studio, ClipID clip);
void markSyncPending(Studio& studio, const Clip& clip);
void syncPendingProjects(Studio& studio);

// The first shot holding the range's midpoint, else the one overlapping it
// most; nothing when none overlaps.
std::optional<Shot> rangeContainingMidpoint(const std::vector<Shot>& shots, TimeRange range);
// The same-moment rule: what one clip of a group shows of a range on the
// source clip, whose row is sourceRow. The range is carried onto the clip
// (clamped to it, not cut to a shot) and its shot is the one holding the
// carried range's midpoint. Nothing for the source clip itself, a clip
// without pictures, a range that misses the clip, or a clip with no shot
// there.
std::optional<Angle> angleOn(const SyncMember& member, ClipID sourceClip, const ClipSync& sourceRow, TimeRange range);

// Reads the project's rows into syncByClip, replacing the entries of its
// clips in the loaded search index; a failed read keeps the table as it was.
void loadSyncs(Studio& studio, ProjectID project);

} // namespace tarnix
