/*
 * Stores a clip's shots, frame vectors and rerank frames, and the rejected and seen marks on
 * shots. Replacing shots deletes the clip's old ones and sets index_through back to 0, while
 * writeRerankFrames adds one piece of frames and records in index_through how far the clip has
 * come. Each change that takes several statements runs in one transaction under mutex_.
 * setShotsRejected and setShotSeen return the marks they found, in the form that
 * writeShotsRejected and writeShotsSeen take.
 */
#include "store/json_list.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

constexpr const char* shotColumns = "SELECT id, clip_id, start, end, keyframe, rejected FROM shot";

// Takes no lock and opens no transaction. Its callers have done both, so their deletes and these
// inserts belong to one transaction.
void insertRerankFrames(Connection& conn, ClipID clip, const std::string& model,
                        const std::vector<StudioStore::TimedEmbedding>& frames) {
    Statement insert = conn.prepare("INSERT INTO rerank_frame (clip_id, time, model, embedding) VALUES (?, ?, ?, ?)");
    for (const StudioStore::TimedEmbedding& frame : frames)
        insert.run({clip, frame.time, model, StudioStore::vectorBlob(frame.embedding)});
}

// The shot table and the search index take exactly vectorValues floats; a
// shot of another width is refused before anything is written.
void checkShots(const std::vector<StudioStore::NewShot>& shots) {
    for (const StudioStore::NewShot& shot : shots)
        if (shot.embedding.size() != StudioStore::vectorValues)
            throw Error("A shot could not be stored because its vector is not valid.");
}

} // namespace

Shot StudioStore::shotFromRow(const Statement& row) {
    return Shot{ShotID(row.int64(0)), ClipID(row.int64(1)), TimeRange{row.real(2), row.real(3)}, row.real(4),
                row.int64(5) != 0};
}

// Needs the caller's lock and transaction, and vectors that have passed checkShots. The INSERT
// does not name rejected, so the false returned here relies on the column's default.
std::vector<Shot> StudioStore::insertShots(ClipID clip, const std::vector<NewShot>& shots) {
    Statement insert = conn_.prepare("INSERT INTO shot (clip_id, start, end, keyframe, embedding) VALUES (?, ?, ?, ?, ?)");
    std::vector<Shot> stored;
    stored.reserve(shots.size());
    for (const NewShot& shot : shots) {
        insert.run({clip, shot.range.start, shot.range.end, shot.keyframe, vectorBlob(shot.embedding)});
        // lastInsertRowId speaks of the latest insert on this connection, so it is read before the
        // next shot goes in.
        stored.push_back(Shot{ShotID(conn_.lastInsertRowId()), clip, shot.range, shot.keyframe, false});
    }
    return stored;
}

// Deleting the old shots takes their shot-text entries with them through
// the trigger of keepShotTextInStep.
std::vector<Shot> StudioStore::replaceShotsAndFrames(ClipID clip, const std::vector<Frame>& frames,
                                                     const std::vector<NewShot>& shots) {
    Lock lock(mutex_);
    checkShots(shots);
    std::vector<Shot> stored;
    transaction([&] {
        // Only vectors about to be stored need the model check; with both lists empty the call
        // just clears the clip.
        if (!frames.empty() || !shots.empty()) checkClaimedVectorModel(VectorFamily::frame);
        conn_.run("DELETE FROM frame_span WHERE clip_id = ?", {clip});
        conn_.run("DELETE FROM shot WHERE clip_id = ?", {clip});
        // Rerank frames are not deleted here. With index_through at 0, the next writeRerankFrames
        // drops those with a time above 0.
        conn_.run("UPDATE clip SET index_through = 0 WHERE id = ?", {clip});
        writeFrameSpan(clip, frames);
        stored = insertShots(clip, shots);
    });
    return stored;
}

std::vector<Shot> StudioStore::replaceShots(ClipID clip, const std::vector<NewShot>& shots) {
    Lock lock(mutex_);
    checkShots(shots);
    std::vector<Shot> stored;
    transaction([&] {
        if (!shots.empty()) checkClaimedVectorModel(VectorFamily::frame);
        conn_.run("DELETE FROM shot WHERE clip_id = ?", {clip});
        stored = insertShots(clip, shots);
        conn_.run("UPDATE clip SET index_through = 0 WHERE id = ?", {clip});
    });
    return stored;
}

void StudioStore::writeRerankFrames(ClipID clip, const std::vector<Frame>& frames,
                                    const std::vector<TimedEmbedding>& rerankFrames,
                                    const std::optional<std::string>& rerankModel, double through) {
    Lock lock(mutex_);
    // The piece starts at its earliest frame, found by a scan so that the frames need not come
    // sorted; without frames it starts at through. Old rerank frames from there on are deleted.
    // With index_through at 40 and new frames from 42, a leftover at 41 goes too, because it lies
    // above 40.
    double from = through;
    if (!frames.empty()) {
        from = frames.front().time;
        for (const Frame& frame : frames) from = std::min(from, frame.time);
    }
    transaction([&] {
        if (!frames.empty()) checkClaimedVectorModel(VectorFamily::frame);
        replaceFramesFrom(clip, frames, from);
        // index_through still holds the previous piece's value here, so this
        // also drops what a stopped pass left beyond it.
        conn_.run("DELETE FROM rerank_frame WHERE clip_id = ? AND (time >= ? OR time > (SELECT index_through FROM clip WHERE id = ?))",
                  {clip, from, clip});
        // Without a model, or without rerank frames, the old rows are still gone and none take
        // their place.
        if (rerankModel && !rerankFrames.empty()) insertRerankFrames(conn_, clip, *rerankModel, rerankFrames);
        // Has to follow the DELETE: if index_through were already 50, the leftover at 41 would no
        // longer count as beyond it and would stay.
        conn_.run("UPDATE clip SET index_through = ? WHERE id = ?", {through, clip});
    });
}

// Drops the frame vectors and rerank frames but keeps the shots, so their ids and marks stay
// valid.
void StudioStore::clearFrameIndex(ClipID clip) {
    Lock lock(mutex_);
    transaction([&] {
        conn_.run("DELETE FROM frame_span WHERE clip_id = ?", {clip});
        conn_.run("DELETE FROM rerank_frame WHERE clip_id = ?", {clip});
        conn_.run("UPDATE clip SET index_through = 0 WHERE id = ?", {clip});
    });
}

void StudioStore::replaceRerankFrames(ClipID clip, const std::string& model, const std::vector<TimedEmbedding>& rerankFrames) {
    Lock lock(mutex_);
    transaction([&] {
        // Rows of every model go, so an empty list leaves the clip without rerank frames.
        conn_.run("DELETE FROM rerank_frame WHERE clip_id = ?", {clip});
        insertRerankFrames(conn_, clip, model, rerankFrames);
    });
}

std::optional<Shot> StudioStore::shot(ShotID id) {
    Lock lock(mutex_);
    Statement statement = conn_.prepare(std::string(shotColumns) + " WHERE id = ?");
    statement.bind({id});
    if (!statement.step()) return std::nullopt;
    return shotFromRow(statement);
}

std::vector<Shot> StudioStore::shots(ClipID clip) {
    Lock lock(mutex_);
    Statement statement = conn_.prepare(std::string(shotColumns) + " WHERE clip_id = ? ORDER BY start");
    statement.bind({clip});
    std::vector<Shot> found;
    while (statement.step()) found.push_back(shotFromRow(statement));
    return found;
}

std::unordered_set<ClipID> StudioStore::clipsWithShots() {
    Lock lock(mutex_);
    std::unordered_set<ClipID> clips;
    for (std::int64_t id : conn_.firstColumnInts("SELECT DISTINCT clip_id FROM shot")) clips.insert(ClipID(id));
    return clips;
}

std::vector<StudioStore::TimedEmbedding> StudioStore::clipCentreFrames(ClipID clip) {
    Lock lock(mutex_);
    std::vector<TimedEmbedding> centres;
    // The embedding is moved out instead of copied, since the frame is not used again after this
    // loop.
    for (Frame& frame : frameSpans(clip))
        if (frame.crop == 1) centres.push_back(TimedEmbedding{frame.time, std::move(frame.embedding)});
    return centres;
}

std::set<std::int64_t> StudioStore::clipFrameCrops(ClipID clip) {
    Lock lock(mutex_);
    std::set<std::int64_t> crops;
    for (const Frame& frame : frameSpans(clip)) crops.insert(frame.crop);
    return crops;
}

std::optional<std::string> StudioStore::rerankModel(ClipID clip) {
    Lock lock(mutex_);
    // One row answers for the whole clip, and without ORDER BY it is unspecified which. The result
    // describes the clip only while all its rows share one model.
    Statement statement = conn_.prepare("SELECT model FROM rerank_frame WHERE clip_id = ? LIMIT 1");
    statement.bind({clip});
    if (!statement.step()) return std::nullopt;
    return statement.text(0);
}

std::vector<Clip> StudioStore::clipsMissingRerank(ProjectID project, const std::string& model) {
    Lock lock(mutex_);
    // A clip whose rerank frames come from another model counts as missing, while a single row of
    // this model is enough to count as present.
    return selectClips(" WHERE project_id = ? AND index_state = 'indexed'\n"
                       " AND id NOT IN (SELECT DISTINCT clip_id FROM rerank_frame WHERE model = ?) ORDER BY id",
                       {project, model});
}

std::unordered_map<ShotID, bool> StudioStore::setShotsRejected(const std::vector<ShotID>& shots, bool rejected) {
    Lock lock(mutex_);
    std::unordered_map<ShotID, bool> before;
    if (shots.empty()) return before;
    // All ids travel in one bound JSON value, so a long list does not run into SQLite's limit on
    // bound parameters.
    const Value ids = jsonList(shots);
    transaction([&] {
        // Read before the UPDATE and in the same transaction, so the map holds the earlier marks.
        // An id without a shot gets no entry.
        Statement marks = conn_.prepare("SELECT id, rejected FROM shot WHERE id IN (SELECT value FROM json_each(?))");
        marks.bind({ids});
        while (marks.step()) before[ShotID(marks.int64(0))] = marks.int64(1) != 0;
        conn_.run("UPDATE shot SET rejected = ? WHERE id IN (SELECT value FROM json_each(?))", {rejected, ids});
    });
    return before;
}

void StudioStore::writeShotsRejected(const std::unordered_map<ShotID, bool>& marks) {
    Lock lock(mutex_);
    if (marks.empty()) return;
    transaction([&] {
        Statement update = conn_.prepare("UPDATE shot SET rejected = ? WHERE id = ?");
        for (const auto& [shot, rejected] : marks) update.run({rejected, shot});
    });
}

std::unordered_map<ShotID, bool> StudioStore::setShotSeen(const std::vector<ShotID>& shots, bool seen) {
    Lock lock(mutex_);
    std::unordered_map<ShotID, bool> before;
    if (shots.empty()) return before;
    transaction([&] {
        Statement wasSeen = conn_.prepare("SELECT 1 FROM shot_seen WHERE shot_id = ?");
        // Selecting from shot means that an id without a shot inserts nothing, and OR IGNORE lets
        // a shot already marked as seen pass.
        Statement mark = conn_.prepare(seen ? "INSERT OR IGNORE INTO shot_seen (shot_id) SELECT id FROM shot WHERE id = ?"
                                            : "DELETE FROM shot_seen WHERE shot_id = ?");
        for (ShotID shot : shots) {
            wasSeen.bind({shot});
            before[shot] = wasSeen.step();
            // step may have stopped on a row, so the statement is reset before the table changes
            // and before the next shot is bound.
            wasSeen.reset();
            mark.run({shot});
        }
    });
    return before;
}

void StudioStore::writeShotsSeen(const std::unordered_map<ShotID, bool>& marks) {
    Lock lock(mutex_);
    if (marks.empty()) return;
    transaction([&] {
        Statement mark = conn_.prepare("INSERT OR IGNORE INTO shot_seen (shot_id) SELECT id FROM shot WHERE id = ?");
        Statement unmark = conn_.prepare("DELETE FROM shot_seen WHERE shot_id = ?");
        for (const auto& [shot, seen] : marks) (seen ? mark : unmark).run({shot});
    });
}

} // namespace tarnix
