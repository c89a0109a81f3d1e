/*
 * Keeps the clip rows: adds them, lists them by project or state, and records what probing,
 * timecode reading and indexing found out. Each method that uses the database takes the store's
 * lock, and some call others while holding it, so the same thread must be able to take mutex_
 * again. Several columns carry meaning between methods, such as tc_rate_num, which setTimecode
 * fills and clipsWithoutTimecode tests.
 */
#include "store/studio_store.h"

namespace tarnix {

namespace {

// "/a/b.mov" gives "b.mov", a path without a slash comes back whole, and one ending in a slash
// gives an empty string.
std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The result needs ESCAPE '\' in the query that uses it. The folder should end in a slash, which
// this method does not add.
std::string StudioStore::pathPrefixPattern(std::string_view folder) {
    return likeEscaped(folder) + "%";
}

std::optional<Clip> StudioStore::clip(ClipID id) {
    Lock lock(mutex_);
    std::vector<Clip> clips = selectClips(" WHERE id = ?", {id});
    if (clips.empty()) return std::nullopt;
    return clips.front();
}

std::vector<Clip> StudioStore::clipsIn(ProjectID project) {
    Lock lock(mutex_);
    return selectClips(" WHERE project_id = ? ORDER BY recorded_at, filename", {project});
}

std::vector<Clip> StudioStore::clipsWithState(IndexState state) {
    Lock lock(mutex_);
    return selectClips(" WHERE index_state = ? ORDER BY id", {toText(state)});
}

// setTimecode writes a rate of 0 for a file that has no timecode, so such a clip is not listed
// here again.
std::vector<Clip> StudioStore::clipsWithoutTimecode() {
    Lock lock(mutex_);
    return selectClips(" WHERE tc_rate_num IS NULL AND index_state = 'indexed' ORDER BY id", {});
}

std::optional<Clip> StudioStore::addClip(ProjectID project, const std::string& path, const std::optional<Bytes>& bookmark,
                                         MediaKind kind, std::optional<std::int64_t> bytes) {
    Lock lock(mutex_);
    const std::int64_t changed =
        conn_.run("INSERT OR IGNORE INTO clip (project_id, path, bookmark, filename, kind, bytes, added_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {project, path, bookmark, lastComponent(path), toText(kind), bytes, Date::now()});
    // OR IGNORE skips a row that breaks a uniqueness rule and reports no change. The last row id
    // would then belong to some earlier insert, so it must not be used.
    if (changed != 1) return std::nullopt;
    return clip(ClipID(conn_.lastInsertRowId()));
}

std::optional<Bytes> StudioStore::bookmark(ClipID id) {
    Lock lock(mutex_);
    Statement statement = conn_.prepare("SELECT bookmark FROM clip WHERE id = ?");
    statement.bind({id});
    // A zero-length BLOB is an empty bookmark, not a missing one.
    if (!statement.step() || statement.isNull(0)) return std::nullopt;
    return statement.bytes(0);
}

bool StudioStore::refreshBookmark(ProjectID project, const std::string& path, const std::optional<Bytes>& bookmark) {
    Lock lock(mutex_);
    if (!bookmark) return false;
    return conn_.run("UPDATE clip SET bookmark = ? WHERE project_id = ? AND path = ?", {*bookmark, project, path}) == 1;
}

// All pairs are written in one transaction, so a failure midway leaves none of them changed. The
// match is on the path alone, across projects: one pair whose path is in two projects adds 2 to
// the total.
std::int64_t StudioStore::setBookmarks(const std::vector<std::pair<std::string, Bytes>>& pairs) {
    Lock lock(mutex_);
    if (pairs.empty()) return 0;
    std::int64_t total = 0;
    transaction([&] {
        Statement update = conn_.prepare("UPDATE clip SET bookmark = ? WHERE path = ?");
        for (const auto& [path, bookmark] : pairs) {
            update.bind({bookmark, path});
            while (update.step()) {
            }
            total += conn_.changes();
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the next pair depends on this.
            update.reset();
        }
    });
    return total;
}

std::vector<std::string> StudioStore::paths(std::string folder) {
    Lock lock(mutex_);
    // Without the slash, "/shoot" would also match "/shoot2/a.mov".
    if (!folder.ends_with('/')) folder += '/';
    Statement statement = conn_.prepare("SELECT DISTINCT path FROM clip WHERE path LIKE ? ESCAPE '\\'");
    statement.bind({pathPrefixPattern(folder)});
    std::vector<std::string> found;
    while (statement.step()) found.push_back(statement.text(0));
    return found;
}

void StudioStore::updateClipProbe(ClipID id, double duration, double fps, std::int64_t width, std::int64_t height,
                                  MediaKind kind, bool hasAudio, const std::optional<std::string>& cameraModel,
                                  std::optional<Date> recordedAt) {
    Lock lock(mutex_);
    conn_.run("UPDATE clip SET duration = ?, fps = ?, width = ?, height = ?, kind = ?, has_audio = ?, camera_model = ?, "
              "recorded_at = ? WHERE id = ?",
              {duration, fps, width, height, toText(kind), hasAudio, cameraModel, recordedAt, id});
}

void StudioStore::setTimecode(ClipID id, const std::optional<SourceTimecode>& timecode,
                              const std::optional<std::string>& reel) {
    Lock lock(mutex_);
    // A rate of 0 records that the file was looked at and has no timecode;
    // NULL means it was never looked at.
    Value start = nullptr;
    std::int64_t rateNum = 0, rateDen = 0, flags = 0;
    if (timecode) {
        start = timecode->startFrame;
        rateNum = timecode->rateNum;
        rateDen = timecode->rateDen;
        // Two facts share tc_drop: bit 0 is drop-frame, bit 1 a timecode from a sidecar. A sidecar
        // timecode without drop-frame stores 2, with it 3, so readers must test the bits and not
        // just for nonzero.
        flags = (timecode->dropFrame ? 1 : 0) | (timecode->origin == SourceTimecode::Origin::sidecar ? 2 : 0);
    }
    conn_.run("UPDATE clip SET tc_start_frames = ?, tc_rate_num = ?, tc_rate_den = ?, tc_drop = ?, reel = ? WHERE id = ?",
              {start, rateNum, rateDen, flags, reel, id});
}

void StudioStore::setHasAudio(ClipID id, bool hasAudio) {
    Lock lock(mutex_);
    conn_.run("UPDATE clip SET has_audio = ? WHERE id = ?", {hasAudio, id});
}

// The error column is written on each call, so an error kept from an earlier state does not
// outlive the next change.
void StudioStore::setIndexState(ClipID id, IndexState state, const std::optional<std::string>& error) {
    Lock lock(mutex_);
    conn_.run("UPDATE clip SET index_state = ?, index_error = ? WHERE id = ?", {toText(state), error, id});
    // Only the indexing state keeps index_through; any other state starts it again from 0.
    if (state == IndexState::indexing) return;
    conn_.run("UPDATE clip SET index_through = 0 WHERE id = ?", {id});
    // failed_attempts is left alone here, so the count survives a clip being queued again and is
    // cleared only once indexing succeeds.
    if (state == IndexState::pending) {
        // A clip queued again for pictures is queued again for sound and faces.
        conn_.run("UPDATE clip SET audio_state = 'pending', face_state = 'pending' WHERE id = ?", {id});
    } else if (state == IndexState::indexed) {
        conn_.run("UPDATE clip SET failed_attempts = 0 WHERE id = ?", {id});
    }
}

} // namespace tarnix
