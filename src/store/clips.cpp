/*
 * Reads and writes the clip rows: adds clips, looks them up by project, path or state, and stores
 * what a probe, a timecode search or an index stage found. Whole clips come through selectClips,
 * given the tail of a query and its values in placeholder order; single columns are queried
 * directly. The setters address a row without looking at who holds the clip, so that has to be
 * settled before they are called.
 */
#include "store/clips.h"
#include "store/claims.h"
#include "store/internal/rows.h"
#include "store/live_bound.h"

namespace tarnix {

std::optional<Clip> clip(StudioStore& store, ClipID id) {
    StudioStore::Guard conn = store.connection();
    std::vector<Clip> clips = selectClips(store, " WHERE id = ?", {id});
    if (clips.empty()) return std::nullopt;
    return clips.front();
}

std::vector<Clip> clipsIn(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    return selectClips(store, " WHERE project_id = ? ORDER BY recorded_at, filename", {project});
}

// This overload ignores claims: clips that an indexer holds are in the answer too, unlike the one
// that takes a holder.
std::vector<Clip> clipsWithState(StudioStore& store, IndexState state) {
    StudioStore::Guard conn = store.connection();
    return selectClips(store, " WHERE index_state = ? ORDER BY id", {toText(state)});
}

std::vector<Clip> clipsWithoutTimecode(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    // setTimecode writes a rate of 0 for a file without timecode, so such a clip drops out of this
    // list after one look instead of coming back every time.
    return selectClips(store, " WHERE tc_rate_num IS NULL AND index_state = 'indexed' ORDER BY id", {});
}

std::optional<Clip> addClip(StudioStore& store, ProjectID project, const std::string& path,
                            const std::optional<Bytes>& bookmark, MediaKind kind, std::optional<std::int64_t> bytes,
                            std::optional<double> modifiedAt) {
    StudioStore::Guard conn = store.connection();
    // The filename is the last path component: /media/day1/A001.mov is stored as A001.mov.
    const std::int64_t changed = conn->run(
        "INSERT OR IGNORE INTO clip (project_id, path, bookmark, filename, kind, bytes, modified_at, added_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {project, path, bookmark, std::filesystem::path(path).filename().string(), toText(kind), bytes, modifiedAt,
         Date::now()});
    // An insert that OR IGNORE dropped changes no row, and lastInsertRowId() would then still name
    // an earlier insert, so the count is checked first.
    if (changed != 1) return std::nullopt;
    return clip(store, ClipID(conn->lastInsertRowId()));
}

// A missing clip and a NULL bookmark both answer nullopt.
std::optional<Bytes> bookmark(StudioStore& store, ClipID id) {
    StudioStore::Guard conn = store.connection();
    // A zero-length BLOB is an empty bookmark, not a missing one.
    return conn
        ->row("SELECT bookmark FROM clip WHERE id = ?", {id},
              [](const Statement& row) { return row.isNull(0) ? std::nullopt : std::optional<Bytes>(row.bytes(0)); })
        .value_or(std::nullopt);
}

bool refreshBookmark(StudioStore& store, ProjectID project, const std::string& path,
                     const std::optional<Bytes>& bookmark) {
    StudioStore::Guard conn = store.connection();
    // No new bookmark leaves the stored one as it is rather than clearing it.
    if (!bookmark) return false;
    return conn->run("UPDATE clip SET bookmark = ? WHERE project_id = ? AND path = ?", {*bookmark, project, path}) == 1;
}

std::int64_t setBookmarks(StudioStore& store, const std::vector<std::pair<std::string, Bytes>>& pairs) {
    StudioStore::Guard conn = store.connection();
    if (pairs.empty()) return 0;
    std::int64_t total = 0;
    store.transaction([&] {
        // The match is on path alone, so one pair updates that path in every project. The total
        // therefore counts rows, not pairs: one path held by three projects and another held by
        // none give 3.
        Statement update = conn->prepare("UPDATE clip SET bookmark = ? WHERE path = ?");
        for (const auto& [path, bookmark] : pairs) {
            update.run({bookmark, path});
            total += conn->changes();
        }
    });
    return total;
}

std::vector<std::string> paths(StudioStore& store, std::string folder) {
    StudioStore::Guard conn = store.connection();
    // The closing slash keeps sibling folders out: for /media/day1 the prefix is /media/day1/,
    // which /media/day10/a.mov does not start with.
    if (!folder.ends_with('/')) folder += '/';
    // Linux paths are case-sensitive: an exact prefix, never LIKE's ASCII
    // case folding.
    return conn->rows("SELECT DISTINCT path FROM clip WHERE substr(path, 1, length(?1)) = ?1", {folder},
                      firstColumnText);
}

std::vector<ClipID> clipsAt(StudioStore& store, const std::string& path) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT id FROM clip WHERE path = ? ORDER BY id", {path},
                      [](const Statement& row) { return ClipID{row.int64(0)}; });
}

void updateClipProbe(StudioStore& store, ClipID id, double duration, double fps, std::int64_t width,
                     std::int64_t height, MediaKind kind, bool hasAudio, const std::optional<std::string>& cameraModel,
                     std::optional<Date> recordedAt) {
    StudioStore::Guard conn = store.connection();
    conn->run(
        "UPDATE clip SET duration = ?, fps = ?, width = ?, height = ?, kind = ?, has_audio = ?, camera_model = ?, "
        "recorded_at = ? WHERE id = ?",
        {duration, fps, width, height, toText(kind), hasAudio, cameraModel, recordedAt, id});
}

void setTimecode(StudioStore& store, ClipID id, const std::optional<SourceTimecode>& timecode,
                 const std::optional<std::string>& reel) {
    StudioStore::Guard conn = store.connection();
    // A rate of 0 records that the file was looked at and has no timecode;
    // NULL means it was never looked at.
    Value start = nullptr;
    std::int64_t rateNum = 0, rateDen = 0, flags = 0;
    if (timecode) {
        start = timecode->startFrame;
        rateNum = timecode->rateNum;
        rateDen = timecode->rateDen;
        // tc_drop packs two flags: 1 for drop frame and 2 for a sidecar origin. A drop-frame
        // timecode from a sidecar stores 3, and one with neither stores 0.
        flags = (timecode->dropFrame ? 1 : 0) | (timecode->origin == SourceTimecode::Origin::sidecar ? 2 : 0);
    }
    conn->run(
        "UPDATE clip SET tc_start_frames = ?, tc_rate_num = ?, tc_rate_den = ?, tc_drop = ?, reel = ? WHERE id = ?",
        {start, rateNum, rateDen, flags, reel, id});
}

void setHasAudio(StudioStore& store, ClipID id, bool hasAudio) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET has_audio = ? WHERE id = ?", {hasAudio, id});
}

void setIndexState(StudioStore& store, ClipID id, IndexState state, const std::optional<std::string>& error) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET index_state = ?, index_error = ? WHERE id = ?", {toText(state), error, id});
    // While indexing, index_through is kept, as it tells how far the pictures have got. Any other
    // state sets it back to 0. A failed clip keeps its failed_attempts; only 'indexed' clears them
    // here.
    if (state == IndexState::indexing) return;
    conn->run("UPDATE clip SET index_through = 0 WHERE id = ?", {id});
    if (state == IndexState::pending) {
        // A clip queued again for pictures is queued again for sound and faces.
        conn->run("UPDATE clip SET audio_state = 'pending', face_state = 'pending' WHERE id = ?", {id});
    } else if (state == IndexState::indexed) {
        conn->run("UPDATE clip SET failed_attempts = 0 WHERE id = ?", {id});
    }
}

std::optional<KeptFile> keptFile(StudioStore& store, ClipID id) {
    StudioStore::Guard conn = store.connection();
    // nullopt means there is no such clip; a row with no stamp stored still gives a KeptFile, with
    // those members unset.
    return conn->row("SELECT bytes, modified_at, fingerprint, file_changed FROM clip WHERE id = ?", {id},
                     [](const Statement& row) {
                         return KeptFile{FileStamp{row.optionalInt64(0), row.optionalReal(1)}, row.optionalText(2),
                                         row.int64(3) != 0};
                     });
}

void setFileStamp(StudioStore& store, ClipID id, const FileStamp& stamp,
                  const std::optional<std::string>& fingerprint) {
    StudioStore::Guard conn = store.connection();
    // Storing a stamp also clears file_changed, so the mark set by markFileChanged lasts until the
    // next call here.
    conn->run("UPDATE clip SET bytes = ?, modified_at = ?, fingerprint = ?, file_changed = 0 WHERE id = ?",
              {stamp.bytes, stamp.modifiedAt, fingerprint, id});
}

void markFileChanged(StudioStore& store, ClipID id) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET file_changed = 1 WHERE id = ?", {id});
}

std::unordered_set<ClipID> clipsWithChangedFiles(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::unordered_set<ClipID> clips;
    for (const std::int64_t id : conn->int64Column("SELECT id FROM clip WHERE file_changed = 1"))
        clips.insert(ClipID(id));
    return clips;
}

// A single rejected shot, or one range, annotation, shot_seen or feedback row on any of the clip's
// shots, is enough; a clip without shots answers false.
bool holdsUserWork(StudioStore& store, ClipID id) {
    StudioStore::Guard conn = store.connection();
    // Select outcomes hang on ranges, and a moment pick is a range's.
    return conn
        ->row("SELECT EXISTS (SELECT 1 FROM shot s WHERE s.clip_id = ? AND (s.rejected = 1\n"
              "    OR EXISTS (SELECT 1 FROM range r WHERE r.shot_id = s.id)\n"
              "    OR EXISTS (SELECT 1 FROM annotation a WHERE a.shot_id = s.id)\n"
              "    OR EXISTS (SELECT 1 FROM shot_seen v WHERE v.shot_id = s.id)\n"
              "    OR EXISTS (SELECT 1 FROM feedback f WHERE f.shot_id = s.id)))",
              {id}, [](const Statement& row) { return row.int64(0) != 0; })
        .value_or(false);
}

std::vector<ClipID> heldClips(StudioStore& store, const std::vector<ClipID>& clips, Date now) {
    StudioStore::Guard conn = store.connection();
    // A claim without a heartbeat counts as held, and a heartbeat equal to the bound is still
    // live, which mirrors the heartbeat < ? test that finds free clips. The answer keeps the order
    // of the given ids, duplicates included.
    std::vector<ClipID> held;
    for (const ClipID id : clips)
        if (conn->row(
                "SELECT 1 FROM clip WHERE id = ? AND indexer IS NOT NULL AND (heartbeat IS NULL OR heartbeat >= ?)",
                {id, liveBound(now)}, [](const Statement&) { return true; }))
            held.push_back(id);
    return held;
}

} // namespace tarnix
