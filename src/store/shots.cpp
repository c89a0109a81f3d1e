/*
 * Writes and reads a clip's shots, frame spans and rerank frames, and settles what becomes of the
 * user's work when the shots are cut again. The writers check vector widths, open a transaction
 * and pass through writeShots, which keeps the old shots, moves the work onto new ones, or
 * replaces them outright. holding and became decide where old work lands. Undo uses the same two
 * through shotAt and shotsAt, so a restored mark follows the path the work took. Functions here
 * take the store's guard again inside one another, so it must allow nesting.
 */
#include "store/shots.h"

#include <limits>
#include <utility>

#include "store/claims.h"
#include "store/clips.h"
#include "store/frames.h"
#include "store/internal/rows.h"
#include "store/internal/shots.h"
#include "store/internal/vector_models.h"
#include "store/json_list.h"

namespace tarnix {

namespace {

// Adds rows without clearing old ones, so callers delete what the new frames replace first, in the
// same transaction.
void insertRerankFrames(Connection& conn, ClipID clip, const std::string& model,
                        const std::vector<TimedEmbedding>& frames) {
    Statement insert = conn.prepare("INSERT INTO rerank_frame (clip_id, time, model, embedding) VALUES (?, ?, ?, ?)");
    for (const TimedEmbedding& frame : frames) insert.run({clip, frame.time, model, vectorBlob(frame.embedding)});
}

// The shot table and the search index take exactly StudioStore::vectorValues floats; a
// shot of another width is refused before anything is written.
void checkShots(const std::vector<NewShot>& shots) {
    // An empty list passes, which lets a caller leave a clip without shots.
    for (const NewShot& shot : shots)
        if (shot.embedding.size() != StudioStore::vectorValues)
            throw Error("A shot could not be stored because its vector is not valid.");
}

} // namespace

// The row must give six columns from `first` on, in this order: id, clip, start, end, keyframe,
// rejected. `first` lets a query put other columns ahead of them.
Shot shotFromColumns(const Statement& row, int first) {
    return Shot{ShotID(row.int64(first)), ClipID(row.int64(first + 1)),
                TimeRange{row.real(first + 2), row.real(first + 3)}, row.real(first + 4), row.int64(first + 5) != 0};
}

// Adds to whatever shots the clip has; removing old ones is up to the caller. The answer is in the
// order of the input.
std::vector<Shot> insertShots(StudioStore& store, ClipID clip, const std::vector<NewShot>& shots) {
    StudioStore::Guard conn = store.connection();
    Statement insert =
        conn->prepare("INSERT INTO shot (clip_id, start, end, keyframe, embedding) VALUES (?, ?, ?, ?, ?)");
    std::vector<Shot> stored;
    stored.reserve(shots.size());
    for (const NewShot& shot : shots) {
        insert.run({clip, shot.range.start, shot.range.end, shot.keyframe, vectorBlob(shot.embedding)});
        // The id must be read right after its insert, before another insert on this connection
        // changes it.
        stored.push_back(Shot{ShotID(conn->lastInsertRowId()), clip, shot.range, shot.keyframe, false});
    }
    return stored;
}

namespace {

// Used for work that belongs to a whole shot and so has no time of its own.
double middle(const TimeRange& range) { return (range.start + range.end) / 2; }

// The new shot that holds `time`: the one it falls in, else the nearest, so
// that a time past the end of a shorter read lands on the last shot.
ShotID holding(const std::vector<Shot>& shots, double time) {
    // The list must not be empty, as front() needs an element; callers check this first.
    const Shot* nearest = &shots.front();
    double distance = std::numeric_limits<double>::infinity();
    for (const Shot& shot : shots) {
        // The end is exclusive, so a time on a cut belongs to the later shot: with shots 0-4 and
        // 4-9, time 4 gives the second.
        if (time >= shot.range.start && time < shot.range.end) return shot.id;
        const double away = time < shot.range.start ? shot.range.start - time : time - shot.range.end;
        // Being strictly less, a tie stays with the shot listed first: with shots 0-4 and 6-9,
        // time 5 is 1 away from both and gives the first.
        if (away < distance) {
            distance = away;
            nearest = &shot;
        }
    }
    return nearest->id;
}

// The new shots an old one became: those lying mostly inside it, else (it
// was merged with a neighbour) the one that holds its middle. A new shot
// that only begins within the old one's last moments holds pictures the
// old one never showed.
std::vector<ShotID> became(const std::vector<Shot>& shots, const TimeRange& old) {
    // For an old shot 0-10 and new shots 0-4, 4-9 and 9-20, the overlaps are 4, 5 and 1. The first
    // two exceed half their own length; the third would need more than 5.5 and is left out.
    std::vector<ShotID> ids;
    for (const Shot& shot : shots)
        if (shot.range.overlap(old) > shot.range.duration() / 2) ids.push_back(shot.id);
    // For an old shot 10-20 merged into a new one 0-30, the overlap of 10 is not above 15, so the
    // middle, 15, finds the new shot. The result therefore has at least one id.
    if (ids.empty()) ids.push_back(holding(shots, middle(old)));
    return ids;
}

// The same take read further: each piece of the user's work on an old shot
// moves to the new shot at its clip time, or for a mark of the whole shot
// to every shot it became. Ranges and notes keep their times.
void carryWork(Connection& conn, const std::vector<Shot>& old, const std::vector<Shot>& fresh) {
    // Old and new shots must both be in the table while this runs, and `fresh` must not be empty,
    // since holding is called on it.
    Statement ranges = conn.prepare("SELECT id, in_s FROM range WHERE shot_id = ?");
    Statement notes = conn.prepare("SELECT id, start FROM annotation WHERE shot_id = ?");
    Statement seen = conn.prepare("SELECT 1 FROM shot_seen WHERE shot_id = ?");
    Statement moveRange = conn.prepare("UPDATE range SET shot_id = ? WHERE id = ?");
    Statement moveNote = conn.prepare("UPDATE annotation SET shot_id = ? WHERE id = ?");
    Statement moveFeedback = conn.prepare("UPDATE feedback SET shot_id = ? WHERE shot_id = ?");
    Statement reject = conn.prepare("UPDATE shot SET rejected = 1 WHERE id = ?");
    Statement markSeen = conn.prepare("INSERT OR IGNORE INTO shot_seen (shot_id) VALUES (?)");
    const auto timed = [](Statement& statement, ShotID shot) {
        // The rows are collected before any is moved, because the updates change shot_id, the very
        // column these queries select by.
        std::vector<std::pair<std::int64_t, double>> rows;
        statement.bind({shot});
        while (statement.step()) rows.emplace_back(statement.int64(0), statement.real(1));
        statement.reset();
        return rows;
    };
    for (const Shot& shot : old) {
        // The in point alone decides: a range that runs across a new cut goes to the shot where it
        // begins.
        for (const auto& [id, time] : timed(ranges, shot.id)) moveRange.run({holding(fresh, time), id});
        for (const auto& [id, time] : timed(notes, shot.id)) moveNote.run({holding(fresh, time), id});
        // Feedback moves as a block to one shot, while the marks below may spread over several.
        moveFeedback.run({holding(fresh, middle(shot.range)), shot.id});
        seen.bind({shot.id});
        const bool wasSeen = seen.step();
        seen.reset();
        // Marks are set here and not cleared, so a new shot made from two old ones is rejected or
        // seen if either was. Both may lead to the same new shot, hence the insert that ignores a
        // repeat.
        for (const ShotID into : became(fresh, shot.range)) {
            if (shot.rejected) reject.run({into});
            if (wasSeen) markSeen.run({into});
        }
    }
}

// Deleting the old shots takes their shot-text entries with them through
// the trigger of keepShotTextInStep.
WrittenShots writeShots(StudioStore& store, ClipID clip, const std::vector<NewShot>& shots,
                        const std::optional<ReadFile>& read) {
    // Has to run inside the caller's transaction, since it inserts, moves and deletes in separate
    // steps.
    StudioStore::Guard conn = store.connection();
    // Asked before anything is written. A yes has also marked the clip's file as changed.
    if (shotsKeptForUserWork(store, clip)) return WrittenShots{tarnix::shots(store, clip), true};
    std::vector<Shot> stored;
    if (readAgainOf(store, clip) == ReadAgain::grown && holdsUserWork(store, clip)) {
        // Read before the insert below; afterwards the same query would answer old and new shots
        // mixed.
        std::vector<Shot> old = tarnix::shots(store, clip);
        // Nothing to move the work onto: a sound file's shots are cut once
        // its sound is heard.
        if (shots.empty()) return WrittenShots{std::move(old), true};
        // The new shots go in beside the old ones so that work can move from one id to the other;
        // the old rows are deleted after that.
        stored = insertShots(store, clip, shots);
        carryWork(*conn, old, stored);
        // Deleted by id, as a delete by clip would now take the new shots too.
        for (const Shot& shot : old) conn->run("DELETE FROM shot WHERE id = ?", {shot.id});
        // Read back, with the marks carried onto them.
        for (Shot& shot : stored) shot = tarnix::shot(store, shot.id).value_or(shot);
    } else {
        // Taken when there is no work to save or the reason for the read does not call for saving
        // it. An empty `shots` leaves the clip with none.
        conn->run("DELETE FROM shot WHERE clip_id = ?", {clip});
        stored = insertShots(store, clip, shots);
    }
    // Both returns that keep the old shots come earlier, so the stored stamp and fingerprint go on
    // describing the file those shots were cut from.
    if (read) {
        setFileStamp(store, clip, read->stamp, read->fingerprint);
        // What the old content's sound and faces gave goes with its shots.
        resetHeardStages(store, clip);
    }
    return WrittenShots{std::move(stored), false};
}

} // namespace

// Not a plain question: a yes also marks the file as changed, so call it where writing is allowed.
bool shotsKeptForUserWork(StudioStore& store, ClipID clip) {
    // The work is looked up just for replaced content; other reasons answer false at once.
    if (readAgainOf(store, clip) != ReadAgain::replaced || !holdsUserWork(store, clip)) return false;
    markFileChanged(store, clip);
    return true;
}

WrittenShots writeReadShots(StudioStore& store, ClipID clip, const std::vector<NewShot>& shots,
                            const std::optional<ReadFile>& read) {
    checkShots(shots);
    WrittenShots written;
    store.transaction([&] {
        // Checked inside the transaction, together with the write it guards. Without shots no
        // vector is written, so there is nothing to check.
        if (!shots.empty()) checkClaimedVectorModel(store, VectorFamily::frame);
        written = writeShots(store, clip, shots, read);
    });
    return written;
}

std::vector<Shot> replaceShots(StudioStore& store, ClipID clip, const std::vector<NewShot>& shots) {
    // Without a ReadFile the clip's stamp, fingerprint and heard stages are left alone. The `kept`
    // flag is dropped, so a caller that must know whether the old shots stayed uses
    // writeReadShots.
    return writeReadShots(store, clip, shots, std::nullopt).shots;
}

std::vector<Shot> replaceShotsAndFrames(StudioStore& store, ClipID clip, const std::vector<Frame>& frames,
                                        const std::vector<NewShot>& shots) {
    checkShots(shots);
    std::vector<Shot> written;
    store.transaction([&] {
        // Frames and shots both bring frame vectors, so either one is reason enough to check the
        // model.
        if (!frames.empty() || !shots.empty()) checkClaimedVectorModel(store, VectorFamily::frame);
        StudioStore::Guard conn = store.connection();
        conn->run("DELETE FROM frame_span WHERE clip_id = ?", {clip});
        writeFrameSpan(store, clip, frames);
        written = writeShots(store, clip, shots, std::nullopt).shots;
    });
    return written;
}

// Writes one piece of a clip's frame index and records how far the index now reaches.
void writeRerankFrames(StudioStore& store, ClipID clip, const std::vector<Frame>& frames,
                       const std::vector<TimedEmbedding>& rerankFrames, const std::optional<std::string>& rerankModel,
                       double through) {
    StudioStore::Guard conn = store.connection();
    // The start of the stretch being replaced. Without frames it is `through`, so what lies before
    // that point stays.
    double from = through;
    if (!frames.empty()) {
        from = frames.front().time;
        // Takes the smallest time, so the frames need not come sorted.
        for (const Frame& frame : frames) from = std::min(from, frame.time);
    }
    store.transaction([&] {
        if (!frames.empty()) checkClaimedVectorModel(store, VectorFamily::frame);
        replaceFramesFrom(store, clip, frames, from);
        // index_through still holds the previous piece's value here, so this
        // also drops what a stopped pass left beyond it.
        conn->run("DELETE FROM rerank_frame WHERE clip_id = ? AND (time >= ? OR time > (SELECT index_through FROM clip "
                  "WHERE id = ?))",
                  {clip, from, clip});
        // Without a model or rerank frames nothing is added, though the rows in the replaced
        // stretch are gone already.
        if (rerankModel && !rerankFrames.empty()) insertRerankFrames(*conn, clip, *rerankModel, rerankFrames);
        // Must come after the delete, which compares with the old value. If that was 60 and the
        // new frames start at 80, a leftover row at 75 goes because it lies beyond 60, though it
        // is before 80.
        conn->run("UPDATE clip SET index_through = ? WHERE id = ?", {through, clip});
    });
}

void clearFrameIndex(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        conn->run("DELETE FROM frame_span WHERE clip_id = ?", {clip});
        conn->run("DELETE FROM rerank_frame WHERE clip_id = ?", {clip});
        // Reset together with the deletes; otherwise the clip would claim an indexed stretch whose
        // rows are gone.
        conn->run("UPDATE clip SET index_through = 0 WHERE id = ?", {clip});
    });
}

void replaceRerankFrames(StudioStore& store, ClipID clip, const std::string& model,
                         const std::vector<TimedEmbedding>& rerankFrames) {
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        // Deletes the clip's rows whatever their model, so afterwards those of `model` are the
        // ones left. Frame spans and index_through are not touched.
        conn->run("DELETE FROM rerank_frame WHERE clip_id = ?", {clip});
        insertRerankFrames(*conn, clip, model, rerankFrames);
    });
}

std::optional<Shot> shot(StudioStore& store, ShotID id) {
    StudioStore::Guard conn = store.connection();
    return conn->row(std::string(shotColumns) + " WHERE id = ?", {id}, shotFromRow);
}

std::vector<Shot> shots(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    // Ordered by start, so when two shots are equally near a time, holding picks the earlier.
    return conn->rows(std::string(shotColumns) + " WHERE clip_id = ? ORDER BY start", {clip}, shotFromRow);
}

std::unordered_set<ClipID> clipsWithShots(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::unordered_set<ClipID> clips;
    for (std::int64_t id : conn->int64Column("SELECT DISTINCT clip_id FROM shot")) clips.insert(ClipID(id));
    return clips;
}

std::vector<TimedEmbedding> clipCentreFrames(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    std::vector<TimedEmbedding> centres;
    // The list belongs to this loop, so its vectors can be moved out instead of copied.
    for (Frame& frame : frameSpans(store, clip))
        if (frame.crop == 1) centres.push_back(TimedEmbedding{frame.time, std::move(frame.embedding)});
    return centres;
}

// Each crop value appears once: frames with crops 1, 1 and 2 give {1, 2}, and a clip without
// frames gives an empty set.
std::set<std::int64_t> clipFrameCrops(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    std::set<std::int64_t> crops;
    for (const Frame& frame : frameSpans(store, clip)) crops.insert(frame.crop);
    return crops;
}

std::optional<std::string> rerankModel(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    // Takes the model of any one row, so it speaks for the whole clip while its rows share a
    // model. None when the clip has no rerank frames.
    return conn->row("SELECT model FROM rerank_frame WHERE clip_id = ? LIMIT 1", {clip},
                     [](const Statement& row) { return row.text(0); });
}

// A clip whose rerank frames come from another model counts as missing too.
std::vector<Clip> clipsMissingRerank(StudioStore& store, ProjectID project, const std::string& model) {
    StudioStore::Guard conn = store.connection();
    return selectClips(store,
                       " WHERE project_id = ? AND index_state = 'indexed'\n"
                       " AND id NOT IN (SELECT DISTINCT clip_id FROM rerank_frame WHERE model = ?) ORDER BY id",
                       {project, model});
}

namespace {

// Whether the clip still has the place's shot as it was: an id alone may
// have been given again to a shot of another read.
bool stands(StudioStore& store, const ShotPlace& place) {
    // Comparing start and end exactly works because a place carries the shot's own stored times,
    // not recomputed ones. If id 12 now names a shot at 5-9, a place that remembers 12 at 0-4 does
    // not stand.
    StudioStore::Guard conn = store.connection();
    return conn
        ->row("SELECT 1 FROM shot WHERE id = ? AND clip_id = ? AND start = ? AND end = ?",
              {place.shot, place.clip, place.range.start, place.range.end}, [](const Statement&) { return true; })
        .has_value();
}

// The named shots' marks as they stand, each shot once; `mark` is an
// expression over the shot row s.
std::vector<ShotMark> marksOf(Connection& conn, const Value& ids, const std::string& mark) {
    // `mark` becomes part of the SQL, so pass fixed expressions, not outside text. The ids are
    // bound as one JSON value.
    Statement rows = conn.prepare("SELECT s.id, s.clip_id, s.start, s.end, " + mark +
                                  " FROM shot s WHERE s.id IN (SELECT value FROM json_each(?))");
    rows.bind({ids});
    std::vector<ShotMark> marks;
    while (rows.step())
        marks.push_back(
            ShotMark{ShotPlace{ShotID(rows.int64(0)), ClipID(rows.int64(1)), TimeRange{rows.real(2), rows.real(3)}},
                     rows.int64(4) != 0});
    return marks;
}

// Each mark on the shots its place lies on now. A shot that a read made of
// several old ones takes a mark any of them had, as the carry gave it.
std::unordered_map<ShotID, bool> marksNow(StudioStore& store, const std::vector<ShotMark>& marks) {
    std::unordered_map<ShotID, bool> now;
    for (const ShotMark& mark : marks)
        for (const ShotID shot : shotsAt(store, mark.place)) {
            // A new entry starts as false, so a shot with nothing but off marks is still answered,
            // and the writers then clear its mark. One on and one off mark landing on the same
            // shot give on.
            bool& on = now[shot];
            on = on || mark.on;
        }
    return now;
}

} // namespace

std::optional<ShotPlace> shotPlace(StudioStore& store, ShotID shot) {
    // The namespace is spelled out because the parameter `shot` hides the function of that name.
    const std::optional<Shot> found = tarnix::shot(store, shot);
    if (!found) return std::nullopt;
    return placeOf(*found);
}

std::optional<ShotID> shotAt(StudioStore& store, const ShotPlace& place, double time) {
    StudioStore::Guard conn = store.connection();
    // While the shot stands, `time` plays no part, even if it lies outside the shot.
    if (stands(store, place)) return place.shot;
    const std::vector<Shot> now = shots(store, place.clip);
    if (now.empty()) return std::nullopt;
    // The same choice carryWork makes, so undo finds the shot the work was moved to.
    return holding(now, time);
}

std::optional<ShotID> shotAtMiddle(StudioStore& store, const ShotPlace& place) {
    return shotAt(store, place, middle(place.range));
}

// For callers that cannot go on without a shot: where shotAt answers none, this throws.
ShotID shotForWork(StudioStore& store, const ShotPlace& place, double time) {
    const std::optional<ShotID> shot = shotAt(store, place, time);
    if (!shot) throw Error("The clip this was made on is no longer in the studio.");
    return *shot;
}

std::vector<ShotID> shotsAt(StudioStore& store, const ShotPlace& place) {
    StudioStore::Guard conn = store.connection();
    if (stands(store, place)) return {place.shot};
    const std::vector<Shot> now = shots(store, place.clip);
    if (now.empty()) return {};
    // The counterpart of how carryWork spreads marks, which may answer several shots for one
    // place.
    return became(now, place.range);
}

std::vector<ShotMark> setShotsRejected(StudioStore& store, const std::vector<ShotID>& shots, bool rejected) {
    StudioStore::Guard conn = store.connection();
    std::vector<ShotMark> before;
    if (shots.empty()) return before;
    const Value ids = jsonList(shots);
    store.transaction([&] {
        // Read before the update and in its transaction, so the answer is the state this call
        // changed. An id without a shot matches no row in either statement.
        before = marksOf(*conn, ids, "s.rejected");
        conn->run("UPDATE shot SET rejected = ? WHERE id IN (SELECT value FROM json_each(?))", {rejected, ids});
    });
    return before;
}

std::unordered_map<ShotID, bool> writeShotsRejected(StudioStore& store, const std::vector<ShotMark>& marks) {
    StudioStore::Guard conn = store.connection();
    std::unordered_map<ShotID, bool> written;
    if (marks.empty()) return written;
    store.transaction([&] {
        // The places are resolved inside the transaction, so the shots found are the ones updated.
        written = marksNow(store, marks);
        // Updated one by one, because marks written back may differ from shot to shot.
        Statement update = conn->prepare("UPDATE shot SET rejected = ? WHERE id = ?");
        for (const auto& [shot, rejected] : written) update.run({rejected, shot});
    });
    return written;
}

std::vector<ShotMark> setShotSeen(StudioStore& store, const std::vector<ShotID>& shots, bool seen) {
    StudioStore::Guard conn = store.connection();
    std::vector<ShotMark> before;
    if (shots.empty()) return before;
    const Value ids = jsonList(shots);
    store.transaction([&] {
        // Seen is not a column: a shot is seen when it has a row in shot_seen.
        before = marksOf(*conn, ids, "EXISTS (SELECT 1 FROM shot_seen v WHERE v.shot_id = s.id)");
        // The insert selects from shot, so the id of a deleted shot adds no row, and a shot
        // already seen is ignored.
        conn->run(seen ? "INSERT OR IGNORE INTO shot_seen (shot_id) SELECT id FROM shot WHERE id IN (SELECT value FROM "
                         "json_each(?))"
                       : "DELETE FROM shot_seen WHERE shot_id IN (SELECT value FROM json_each(?))",
                  {ids});
    });
    return before;
}

std::unordered_map<ShotID, bool> writeShotsSeen(StudioStore& store, const std::vector<ShotMark>& marks) {
    StudioStore::Guard conn = store.connection();
    std::unordered_map<ShotID, bool> written;
    if (marks.empty()) return written;
    store.transaction([&] {
        written = marksNow(store, marks);
        Statement mark = conn->prepare("INSERT OR IGNORE INTO shot_seen (shot_id) VALUES (?)");
        Statement unmark = conn->prepare("DELETE FROM shot_seen WHERE shot_id = ?");
        // Either statement can meet a shot already in the wanted state: the insert ignores it and
        // the delete finds no row.
        for (const auto& [shot, seen] : written) (seen ? mark : unmark).run({shot});
    });
    return written;
}

} // namespace tarnix
