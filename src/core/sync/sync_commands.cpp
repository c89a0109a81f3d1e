/*
 * Carries out the sync commands: running passes, setting or removing a clip's sync by hand,
 * listing the angles of a shot and reloading the syncs held in memory. A row places its clip on
 * its reference's clock as offset + rate * t, and the rows that share a reference form a group,
 * with the reference's own row pointing at itself. Setting and removing build a SyncChange first
 * and hand it to applySyncChange, which writes it and registers the undo step. The queueing
 * functions enqueue projects on the sync stage, while the angle functions map a shot's range onto
 * the other clips of its group.
 */
#include "core/sync/sync_commands.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <unordered_set>

#include "core/search/search_index.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "core/sync/syncing_state.h"
#include "domain/base/dropped_failure.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/sync.h"

namespace tarnix {

namespace {

constexpr double clockTolerance = 0.001;
// A timecode day at 1000/1001 speed: no two camera clocks are further apart.
constexpr double longestOffset = 86486.4;

// The shortest text that reads back as the same double, whole numbers with
// one decimal place.
std::string rateText(double rate) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, rate);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // A rate of 1 becomes 1.0, and 1.0005 stays as it is. Without the finite check infinity would
    // read inf.0.
    if (std::isfinite(rate) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

template <class T>
void appendOnce(std::vector<T>& list, const T& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

std::string countDetail(std::size_t count) { return "clips=" + std::to_string(count); }

ClipSync rootRow(ClipID root) { return ClipSync::reference(root); }

} // namespace

SyncError SyncError::noClip(ClipID clip) { return {Case::noClip, "no clip " + std::to_string(clip.raw)}; }
SyncError SyncError::badRate(double rate) {
    return {Case::badRate, "rate " + rateText(rate) + " is not a camera clock; it must be within 0.1% of 1"};
}
SyncError SyncError::badOffset() {
    return {Case::badOffset, "an offset is seconds on the reference's clock, within a day either way"};
}
SyncError SyncError::sameClip() { return {Case::sameClip, "a clip cannot be synced to itself"}; }
SyncError SyncError::otherProject() { return {Case::otherProject, "both clips have to be in the same project"}; }

std::vector<ClipSync> syncs(Studio& studio, ProjectID project) {
    return runCommand(studio, "syncs", std::nullopt, [&] { return syncsIn(*studio.store, project); });
}

// No list means the clips of all projects, while an empty list means none and gives no passes. An
// id without a clip adds no project.
std::vector<SyncPass> syncClips(Studio& studio, const std::optional<std::vector<ClipID>>& clips) {
    const std::optional<std::string> detail = clips ? std::optional(countDetail(clips->size())) : std::nullopt;
    return runCommand(studio, "sync_clips", detail, [&] {
        std::vector<ProjectID> projects;
        if (clips) {
            for (ClipID id : *clips)
                if (const std::optional<Clip> found = clip(*studio.store, id)) appendOnce(projects, found->projectID);
            requestSync(*studio.store, *clips);
        } else {
            for (const Project& project : tarnix::projects(*studio.store)) {
                projects.push_back(project.id);
                std::vector<ClipID> ids;
                for (const Clip& each : clipsIn(*studio.store, project.id)) ids.push_back(each.id);
                requestSync(*studio.store, ids);
            }
        }
        std::vector<SyncPass> passes;
        for (ProjectID project : projects) passes.push_back(studio.sync.syncStage.pass(project));
        return passes;
    });
}

// The checks throw before anything is written, so a refused call leaves the syncs as they were.
// The returned row may name another reference than the caller gave, with offset and rate to match.
ClipSync setSync(Studio& studio, ClipID clipID, ClipID reference, double offset, double rate) {
    return runCommand(studio, "set_sync", std::nullopt, [&] {
        if (clipID == reference) throw SyncError::sameClip();
        const std::optional<Clip> clipRecord = clip(*studio.store, clipID);
        if (!clipRecord) throw SyncError::noClip(clipID);
        const std::optional<Clip> referenceRecord = clip(*studio.store, reference);
        if (!referenceRecord) throw SyncError::noClip(reference);
        if (clipRecord->projectID != referenceRecord->projectID) throw SyncError::otherProject();
        if (!std::isfinite(rate) || std::abs(rate - 1) > clockTolerance) throw SyncError::badRate(rate);
        if (!(std::abs(offset) <= longestOffset)) throw SyncError::badOffset();

        // A reference inside another group puts the clip on that group's
        // root, through the reference's own row.
        ClipID root = reference;
        const std::optional<ClipSync> referenceRow = sync(*studio.store, reference);
        // If the reference hangs on the clip itself, its row is not followed: that would make the
        // clip its own root. The reference becomes the root instead and the two change places.
        if (referenceRow && referenceRow->referenceID != reference && referenceRow->referenceID != clipID) {
            root = referenceRow->referenceID;
            // Puts one clock inside the other: on a reference at offset 10 and rate 1.0005, a clip
            // at offset 2 and rate 1 lands at 10 + 1.0005 * 2 = 12.001 with rate 1.0005.
            offset = referenceRow->offset + referenceRow->rate * offset;
            rate = referenceRow->rate * rate;
        }
        const ClipSync row{clipID, root, offset, rate, 1, ClipSync::Assigned::user, ClipSync::Basis::audio};

        SyncChange change;
        change.upserts.push_back(row);
        // The clip's own members (when it was a root) follow it onto the
        // new root.
        for (const ClipSync& member : syncsReferencing(*studio.store, clipID)) {
            // The clip's new row is already in the list, and the root gets its own row below.
            if (member.clipID == clipID || member.clipID == root) continue;
            ClipSync carried = member;
            carried.referenceID = root;
            // The same composition, with the clip's new row as the outer clock: 12.001 and 1.0005
            // carry a member at offset 4 to 16.003.
            carried.offset = offset + rate * member.offset;
            carried.rate = rate * member.rate;
            carried.confidence = std::min(member.confidence, 1.0);
            change.upserts.push_back(carried);
        }
        const std::optional<ClipSync> rootOwn = sync(*studio.store, root);
        // A root needs a row pointing at itself, or a lookup by its clip would not find the group.
        // An existing one is left as it is.
        if (!rootOwn || rootOwn->referenceID != root) change.upserts.push_back(rootRow(root));
        for (const ClipSync& upsert : change.upserts) change.affected.push_back(upsert.clipID);
        change.states[clipID] = SyncState::user;
        change.actionName = "Sync Clip";
        applySyncChange(studio, change);
        return row;
    });
}

// Takes the clips out of their groups and repairs what remains of each: one clip left over loses
// its row too, and a group that lost its root gets a new one. If the root stays and two or more
// clips remain, their rows are not touched.
void removeSync(Studio& studio, const std::vector<ClipID>& clips) {
    runCommand(studio, "remove_sync", countDetail(clips.size()), [&] {
        SyncChange change;
        change.affected = clips;
        std::vector<ClipID> references;
        for (const ClipSync& row : syncsOf(*studio.store, clips)) appendOnce(references, row.referenceID);
        const auto listed = [&](ClipID clip) { return std::find(clips.begin(), clips.end(), clip) != clips.end(); };
        for (ClipID reference : references) {
            std::vector<ClipSync> remaining;
            for (const ClipSync& row : syncsReferencing(*studio.store, reference)) {
                change.affected.push_back(row.clipID);
                if (listed(row.clipID)) {
                    change.deletes.push_back(row.clipID);
                } else {
                    remaining.push_back(row);
                }
            }
            if (remaining.size() == 1) {
                // No group of one clip is left behind.
                change.deletes.push_back(remaining.front().clipID);
            } else if (remaining.size() >= 2 && listed(reference)) {
                // The longest remaining clip becomes the group's clock; the
                // others are re-expressed on it.
                const ClipSync* newRoot = nullptr;
                double longest = 0;
                // On equal length the lower id wins, so the choice does not depend on row order.
                // newRoot points into remaining, which must not change until the rows below are
                // built.
                for (const ClipSync& row : remaining) {
                    const std::optional<Clip> found = clip(*studio.store, row.clipID);
                    const double duration = found ? found->duration : 0;
                    if (!newRoot || duration > longest ||
                        (duration == longest && row.clipID.raw < newRoot->clipID.raw)) {
                        newRoot = &row;
                        longest = duration;
                    }
                }
                const double o = newRoot->offset;
                const double r = newRoot->rate;
                for (const ClipSync& row : remaining) {
                    if (row.clipID == newRoot->clipID) {
                        change.upserts.push_back(rootRow(row.clipID));
                        continue;
                    }
                    ClipSync moved = row;
                    moved.referenceID = newRoot->clipID;
                    // Undoes the new root's row: with o = 10 and r = 1.0005, a row at offset 30.01
                    // moves to 20.01 / 1.0005 = 20.
                    moved.offset = (row.offset - o) / r;
                    moved.rate = row.rate / r;
                    change.upserts.push_back(moved);
                }
            }
        }
        // States are set for the clips named, even one without a row; a clip dropped because it
        // was left alone in its group gets none here.
        for (ClipID clip : clips) change.states[clip] = SyncState::user;
        change.actionName = clips.size() == 1 ? "Remove Sync" : "Remove Syncs";
        applySyncChange(studio, change);
    });
}

// Writes the change as a swap of complete row sets, so undo and redo are the same call with the
// old and the new set.
void applySyncChange(Studio& studio, const SyncChange& change) {
    std::vector<ClipID> touched;
    for (ClipID clip : change.affected) appendOnce(touched, clip);
    for (const ClipSync& row : change.upserts) appendOnce(touched, row.clipID);
    for (ClipID clip : change.deletes) appendOnce(touched, clip);

    // Read before the write, or undo would bring back the new rows.
    const std::vector<ClipSync> before = syncsOf(*studio.store, touched);
    std::unordered_map<ClipID, SyncState> beforeStates;
    // A clip with no stored state goes back to pending on undo.
    for (const auto& [clip, state] : change.states)
        beforeStates[clip] = syncState(*studio.store, clip).value_or(SyncState::pending);
    std::vector<ClipSync> after;
    const auto replaced = [&](ClipID clip) {
        return std::find(change.deletes.begin(), change.deletes.end(), clip) != change.deletes.end() ||
               std::any_of(change.upserts.begin(), change.upserts.end(),
                           [&](const ClipSync& row) { return row.clipID == clip; });
    };
    // Rows that the change does not replace are carried over, so that after is the full set for
    // touched and not just the difference.
    for (const ClipSync& row : before)
        if (!replaced(row.clipID)) after.push_back(row);
    after.insert(after.end(), change.upserts.begin(), change.upserts.end());

    const std::shared_ptr<StudioStore> store = studio.store;
    restoreSyncs(*store, touched, after, change.states);
    // The search index holds no syncs: taking them back or setting them
    // again leaves it as loaded, where a reload would cost seconds.
    const auto indexUnchanged = [] {};
    // The steps hold the store and copies of the lists. They must not refer to the change, which
    // is a local of the calling command and gone by the time they run.
    registerUndo(studio,
                 UndoStep{
                     change.actionName,
                     [store, touched, before, beforeStates] { restoreSyncs(*store, touched, before, beforeStates); },
                     [store, touched, after, states = change.states] { restoreSyncs(*store, touched, after, states); },
                     indexUnchanged,
                     indexUnchanged,
                 });
}

std::vector<Angle> angles(Studio& studio, ShotID shot) {
    return runCommand(studio, "angles", std::nullopt, [&] { return anglesOfShot(studio, shot); });
}

std::vector<Angle> anglesOfShot(Studio& studio, ShotID shotID) {
    const std::optional<ShotSyncGroup> group = shotSyncGroup(*studio.store, shotID);
    if (!group) return {};
    std::vector<Angle> found;
    for (const SyncMember& member : group->members)
        if (auto angle = angleOn(member, group->shot.clipID, group->row, group->shot.range))
            found.push_back(std::move(*angle));
    return found;
}

void queueClipSync(Studio& studio, ClipID clipID) {
    std::optional<Clip> found;
    try {
        found = clip(*studio.store, clipID);
    } catch (...) {
        // Queueing is best effort: a clip that cannot be read is not queued, and the caller hears
        // nothing of it.
        return;
    }
    // A clip with sound waits for its audio stage; one without can only be
    // synced by timecode, which its pictures already settled.
    if (!found || found->hasAudio || found->kind == MediaKind::photo || !found->timecode) return;
    if (found->indexState == IndexState::indexed) markSyncPending(studio, *found);
}

// The request is stored first and the project enqueued after, so the stage can find the request
// when it gets there.
void markSyncPending(Studio& studio, const Clip& clip) {
    dropFailure("request a sync", [&] { requestSync(*studio.store, {clip.id}); });
    studio.sync.syncStage.enqueue({clip.projectID});
}

void syncPendingProjects(Studio& studio) {
    std::vector<ProjectID> projects;
    try {
        projects = projectsAwaitingSync(*studio.store);
    } catch (...) {
        return;
    }
    if (!projects.empty()) studio.sync.syncStage.enqueue(projects);
}

// Picks the shot under the middle of the range, otherwise the one with the longest overlap, the
// earlier in the list on a tie. For 10 to 20 s with shots at 8 to 13 and 16 to 30, the middle, 15,
// falls in neither, and the second wins with 4 s over 3.
std::optional<Shot> rangeContainingMidpoint(const std::vector<Shot>& shots, TimeRange range) {
    const double midpoint = (range.start + range.end) * 0.5;
    for (const Shot& each : shots)
        if (each.range.contains(midpoint)) return each;
    const Shot* best = nullptr;
    double bestOverlap = 0;
    for (const Shot& each : shots) {
        const double overlap = range.overlap(each.range);
        if (!best || overlap > bestOverlap) {
            best = &each;
            bestOverlap = overlap;
        }
    }
    if (!best || !(bestOverlap > 0)) return std::nullopt;
    return *best;
}

// Goes from the source clip's clock to the member's through their two rows. Gives nothing for the
// source clip itself, for audio clips, or when no shot overlaps the mapped range.
std::optional<Angle> angleOn(const SyncMember& member, ClipID sourceClip, const ClipSync& sourceRow, TimeRange range) {
    if (member.clip.id == sourceClip || member.clip.kind == MediaKind::audio) return std::nullopt;
    const std::optional<TimeRange> mapped =
        sourceRow.mapRange(range.start, range.end, member.row, member.clip.duration);
    if (!mapped) return std::nullopt;
    const std::optional<Shot> picked = rangeContainingMidpoint(member.shots, *mapped);
    if (!picked) return std::nullopt;
    // The mapped range is passed on beside the shot, as it may reach past the shot's ends.
    return Angle{*picked, member.clip, *mapped};
}

void loadSyncs(Studio& studio, ProjectID project) {
    std::optional<std::vector<ClipSync>> rows;
    runCommand(studio, "syncs", std::nullopt, [&] {
        try {
            rows = syncsIn(*studio.store, project);
        } catch (...) {
            // The readers go on with the rows they had.
        }
    });
    // A failed read stops here, before anything is erased.
    if (!rows) return;
    // Erasing comes first: a clip whose row is gone from the store would otherwise keep its old
    // one. The search index tells which clips belong to the project.
    for (std::size_t i = 0; i < searchIndex(studio).size(); ++i)
        if (const IndexEntry& entry = searchIndex(studio).entry(i); entry.clip.projectID == project)
            studio.sync.syncByClip.erase(entry.clip.id);
    for (const ClipSync& row : *rows) studio.sync.syncByClip[row.clipID] = row;
}

} // namespace tarnix
