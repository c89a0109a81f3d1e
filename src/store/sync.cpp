/*
 * Stores how clips line up in time: clip_sync holds at most one row per clip, pointing at a
 * reference clip, and clip.sync_state says how far syncing has come. Clips that share a reference
 * form a group. Automatic passes find work through projectsAwaitingSync and save it with
 * writeSyncPass, which leaves alone what a person set. The other writers store what they are
 * given, apart from requestSync, which skips clips in the user state. Functions call each other
 * while holding a connection guard, so taking a second guard on the same thread must work.
 */
#include "store/sync.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "store/internal/rows.h"
#include "store/internal/shots.h"
#include "store/internal/sync.h"
#include "store/json_list.h"

namespace tarnix {

namespace {

// A second row for the same clip overwrites every other column of the first. The placeholders
// follow the order of syncValues, so the two must change together.
constexpr const char* syncUpsert =
    "INSERT INTO clip_sync (clip_id, ref_clip_id, offset, rate, confidence, assigned, basis) VALUES (?, ?, ?, ?, ?, ?, "
    "?)\n"
    "ON CONFLICT (clip_id) DO UPDATE SET ref_clip_id = excluded.ref_clip_id, offset = excluded.offset,\n"
    "    rate = excluded.rate, confidence = excluded.confidence, assigned = excluded.assigned, basis = excluded.basis";

std::vector<Value> syncValues(const ClipSync& row) {
    return {row.clipID, row.referenceID, row.offset, row.rate, row.confidence, toText(row.assigned), toText(row.basis)};
}

// Text that names no known state reads as pending, so the clip counts as still to be synced.
SyncState syncStateFromColumn(const Statement& row, int column) {
    return syncStateFromText(row.text(column)).value_or(SyncState::pending);
}

// How many columns one of our selects names: its names are plain columns.
int columnsIn(std::string_view select) {
    // Counts commas before the first " FROM ": "SELECT id, start, end FROM t" has two, so three
    // columns. An expression with a comma of its own would make the count too high and shift every
    // later offset.
    return 1 + static_cast<int>(std::count(select.begin(), select.begin() + select.find(" FROM "), ','));
}

} // namespace

// Reads seven columns in a row starting at first, so a joined select can hold several sync rows
// side by side.
ClipSync syncFromColumns(const Statement& row, int first) {
    ClipSync sync;
    sync.clipID = ClipID(row.int64(first));
    sync.referenceID = ClipID(row.int64(first + 1));
    sync.offset = row.real(first + 2);
    sync.rate = row.real(first + 3);
    sync.confidence = row.real(first + 4);
    // Only the exact text "user" marks a row as set by hand; anything else reads as automatic. The
    // basis falls back to audio in the same way.
    sync.assigned = row.text(first + 5) == "user" ? ClipSync::Assigned::user : ClipSync::Assigned::automatic;
    sync.basis = row.text(first + 6) == "timecode" ? ClipSync::Basis::timecode : ClipSync::Basis::audio;
    return sync;
}

std::optional<ShotSyncGroup> shotSyncGroup(StudioStore& store, ShotID shot) {
    // Each part is its own select so that its columns keep the order its
    // decoder reads: the member clip, its row, one of its shots (none for a
    // clip without shots), then the shot asked for and its row.
    const std::string sql = "SELECT c.*, m.*, s.*, a.*, o.* FROM (" + std::string(shotColumns) +
                            ") a\n"
                            "JOIN (" +
                            syncSelect +
                            ") o ON o.clip_id = a.clip_id\n"
                            "JOIN (" +
                            syncSelect +
                            ") m ON m.ref_clip_id = o.ref_clip_id\n"
                            "JOIN (" +
                            clipSelect +
                            ") c ON c.id = m.clip_id\n"
                            "LEFT JOIN (" +
                            shotColumns +
                            ") s ON s.clip_id = c.id\n"
                            "WHERE a.id = ? ORDER BY c.id, s.start, s.id";
    // Each offset is the sum of the widths before it, in the order of the outer select. With
    // widths of 10 for a clip, 7 for a sync row and 5 for a shot, the member row starts at 10, the
    // member shot at 17, the asked shot at 22 and its row at 27.
    const int memberRow = columnsIn(clipSelect), memberShot = memberRow + columnsIn(syncSelect);
    const int askedShot = memberShot + columnsIn(shotColumns), askedRow = askedShot + columnsIn(shotColumns);
    StudioStore::Guard conn = store.connection();
    std::optional<ShotSyncGroup> group;
    Statement statement = conn->prepare(sql);
    statement.bind({shot});
    while (statement.step()) {
        // The asked shot and its row repeat on every result line, so they are read from the first
        // one only.
        if (!group)
            group = ShotSyncGroup{shotFromColumns(statement, askedShot), syncFromColumns(statement, askedRow), {}};
        std::vector<SyncMember>& members = group->members;
        // The query sorts by clip id, so lines of one clip are adjacent and comparing with the
        // last member is enough. A clip with three shots gives three lines but one member.
        if (members.empty() || members.back().clip.id.raw != statement.int64(0))
            members.push_back({clipFromRow(statement), syncFromColumns(statement, memberRow), {}});
        // The left join leaves these columns NULL for a clip without shots, which stays in the
        // group with an empty shot list.
        if (!statement.isNull(memberShot)) members.back().shots.push_back(shotFromColumns(statement, memberShot));
    }
    return group;
}

std::optional<ClipSync> sync(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    return conn->row(syncSelect + " WHERE clip_id = ?", {clip}, syncFromRow);
}

// The result includes the clip's own row. The reference clip appears only if it has a row naming
// itself as reference.
std::vector<ClipSync> syncGroup(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    const std::optional<ClipSync> own = sync(store, clip);
    // A clip that was never synced belongs to no group, which is different from a group of one.
    if (!own) return {};
    return syncsReferencing(store, own->referenceID);
}

std::vector<ClipSync> syncsReferencing(StudioStore& store, ClipID reference) {
    StudioStore::Guard conn = store.connection();
    return conn->rows(syncSelect + " WHERE ref_clip_id = ? ORDER BY clip_id", {reference}, syncFromRow);
}

std::vector<ClipSync> syncsIn(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    return conn->rows(syncSelect +
                          " WHERE clip_id IN (SELECT id FROM clip WHERE project_id = ?) ORDER BY ref_clip_id, clip_id",
                      {project}, syncFromRow);
}

std::vector<ClipSync> syncsOf(StudioStore& store, const std::vector<ClipID>& clips) {
    StudioStore::Guard conn = store.connection();
    // An empty list returns before any query is built.
    if (clips.empty()) return {};
    return conn->rows(syncSelect + " WHERE clip_id IN (SELECT value FROM json_each(?)) ORDER BY clip_id",
                      {jsonList(clips)}, syncFromRow);
}

// Empty when the clip does not exist; an existing clip always gets a state, pending if its text is
// unknown.
std::optional<SyncState> syncState(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    return conn->row("SELECT sync_state FROM clip WHERE id = ?", {clip},
                     [](const Statement& row) { return syncStateFromColumn(row, 0); });
}

std::unordered_map<ClipID, SyncState> syncStates(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    Statement statement = conn->prepare("SELECT id, sync_state FROM clip WHERE project_id = ?");
    statement.bind({project});
    std::unordered_map<ClipID, SyncState> states;
    while (statement.step()) states[ClipID(statement.int64(0))] = syncStateFromColumn(statement, 1);
    return states;
}

std::vector<ProjectID> projectsAwaitingSync(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::vector<ProjectID> projects;
    // A clip with sound waits until both its audio and its index are done. A silent one needs its
    // index and a start timecode, as there is no audio to match. Photos are never picked, and a
    // project with several waiting clips is listed once.
    for (std::int64_t id :
         conn->int64Column("SELECT DISTINCT project_id FROM clip\n"
                           " WHERE sync_state = 'pending' AND kind <> 'photo'\n"
                           "   AND ((audio_state = 'indexed' AND has_audio = 1 AND index_state = 'indexed')\n"
                           "        OR (has_audio = 0 AND index_state = 'indexed' AND tc_start_frames IS NOT NULL))\n"
                           " ORDER BY project_id"))
        projects.emplace_back(id);
    return projects;
}

void upsertSync(StudioStore& store, const ClipSync& row) {
    StudioStore::Guard conn = store.connection();
    conn->run(syncUpsert, syncValues(row));
}

// All rows go in together through one prepared statement, and a later row for the same clip wins.
void setSyncs(StudioStore& store, const std::vector<ClipSync>& rows) {
    StudioStore::Guard conn = store.connection();
    if (rows.empty()) return;
    store.transaction([&] {
        Statement upsert = conn->prepare(syncUpsert);
        for (const ClipSync& row : rows) upsert.run(syncValues(row));
    });
}

// Only the rows go; sync_state keeps its value, so a caller that wants the clips synced again must
// also change the state.
void removeSyncs(StudioStore& store, const std::vector<ClipID>& clips) {
    StudioStore::Guard conn = store.connection();
    if (clips.empty()) return;
    store.transaction([&] {
        Statement remove = conn->prepare("DELETE FROM clip_sync WHERE clip_id = ?");
        for (ClipID clip : clips) remove.run({clip});
    });
}

void restoreSyncs(StudioStore& store, const std::vector<ClipID>& removals, const std::vector<ClipSync>& rows,
                  const std::unordered_map<ClipID, SyncState>& states) {
    StudioStore::Guard conn = store.connection();
    // Written exactly as given, hand-made rows and states included: this is
    // how the sync commands record what a person set and how undo puts it back.
    store.transaction([&] {
        // Removals come before the upserts, so a clip named in both lists ends with its given row.
        // In the other order that row would be deleted again.
        Statement remove = conn->prepare("DELETE FROM clip_sync WHERE clip_id = ?");
        for (ClipID clip : removals) remove.run({clip});
        Statement upsert = conn->prepare(syncUpsert);
        for (const ClipSync& row : rows) upsert.run(syncValues(row));
        // States are written separately from rows, so a clip may get a state without a row or a
        // row without a state.
        Statement update = conn->prepare("UPDATE clip SET sync_state = ? WHERE id = ?");
        for (const auto& [clip, state] : states) update.run({toText(state), clip});
    });
}

// Overwrites any state, including one set by hand, unlike requestSync.
void setSyncState(StudioStore& store, const std::vector<ClipID>& clips, SyncState state) {
    StudioStore::Guard conn = store.connection();
    if (clips.empty()) return;
    store.transaction([&] {
        Statement update = conn->prepare("UPDATE clip SET sync_state = ? WHERE id = ?");
        for (ClipID clip : clips) update.run({toText(state), clip});
    });
}

void requestSync(StudioStore& store, const std::vector<ClipID>& clips) {
    StudioStore::Guard conn = store.connection();
    if (clips.empty()) return;
    store.transaction([&] {
        Statement update =
            conn->prepare("UPDATE clip SET sync_state = 'pending' WHERE id = ? AND sync_state <> 'user'");
        for (ClipID clip : clips) update.run({clip});
    });
}

// Saves the outcome of an automatic pass. Clips in either list are handled, and a row whose clip
// is in neither list is ignored. A clip in both lists is visited twice with the same outcome,
// failed.
void writeSyncPass(StudioStore& store, const std::vector<ClipID>& clips, const std::vector<ClipID>& failed,
                   const std::vector<ClipSync>& rows) {
    StudioStore::Guard conn = store.connection();
    std::unordered_map<ClipID, ClipSync> given;
    for (const ClipSync& row : rows) given.emplace(row.clipID, row); // the first row of a clip counts
    const std::unordered_set<ClipID> failedSet(failed.begin(), failed.end());
    std::vector<ClipID> handled = clips;
    handled.insert(handled.end(), failed.begin(), failed.end());

    // The reads happen inside the write transaction, so they see the states
    // this pass changes and nothing another process writes meanwhile.
    store.transaction([&] {
        Statement readState = conn->prepare("SELECT sync_state FROM clip WHERE id = ?");
        for (ClipID clip : handled) {
            readState.bind({clip});
            const bool exists = readState.step();
            const bool settledByHand = exists && readState.text(0) == toText(SyncState::user);
            // The text has been compared by now, so the statement can be reset, which frees it for
            // the next clip and ends the read before the writes below.
            readState.reset();
            // A clip deleted during the pass is skipped, and one in the user state keeps both its
            // row and its state.
            if (!exists || settledByHand) continue;
            // A row a person set survives automatic passes; only the state moves.
            const std::optional<ClipSync> current = sync(store, clip);
            if (!current || current->assigned != ClipSync::Assigned::user) {
                const auto row = given.find(clip);
                // A clip without an automatic row in this pass loses its old automatic row, so a
                // stale offset does not outlive the pass that failed to confirm it.
                if (row != given.end() && row->second.assigned == ClipSync::Assigned::automatic) {
                    conn->run(syncUpsert, syncValues(row->second));
                } else {
                    conn->run("DELETE FROM clip_sync WHERE clip_id = ?", {clip});
                }
            }
            // The state depends only on the failed list. A clip that was handled without finding a
            // match becomes indexed, which keeps it from being picked up again as pending.
            const SyncState outcome = failedSet.count(clip) != 0 ? SyncState::failed : SyncState::indexed;
            conn->run("UPDATE clip SET sync_state = ? WHERE id = ?", {toText(outcome), clip});
        }
    });
}

} // namespace tarnix
