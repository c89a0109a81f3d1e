/*
 * Stores the faces found in clips, the state of each clip's face stage, and the reads that other
 * code makes of them. The stage takes its work from clipsPendingFaces, hands its results to
 * replaceFaces and records its progress with updateFaceState. replaceFaces is the delicate part:
 * it reads the user's decisions and the clip's shots, deletes the old rows, and ties the decisions
 * to new faces by nearness, since the ids change. The reads share faceFromRow, which relies on the
 * column order of faceSelect.
 */
#include "store/faces.h"

#include <cmath>

#include "domain/people/person.h"
#include "store/internal/faces.h"
#include "store/internal/rows.h"
#include "store/internal/transcript_vectors.h"
#include "store/json_list.h"
#include "store/live_bound.h"
#include "store/speaker_turns.h"
#include "store/usage.h"

namespace tarnix {

namespace {

// Where an old face was: its frame time and the top-left corner of its box.
struct Place {
    double time = 0;
    double x = 0;
    double y = 0;
};

// What the user decided about an old face, kept while its clip's faces are
// replaced: its person (none when pinned to nobody), or a person it is not.
struct OldAssignment {
    Place place;
    std::optional<PersonID> person;
};
// Kept apart from the assignment because a face has at most one assignment but may be marked as
// not being several people.
struct OldMark {
    Place place;
    PersonID person;
};

// The strict tests of the carry-over: within a quarter second, and the
// top-left corners closer than half the new face's size.
bool isNear(const Place& old, const NewFace& face) {
    // For a new face at 10.0 s with x 0.40 and width 0.10, an old one at 10.2 s and x 0.44 passes
    // these two tests; one at 10.25 s or at x 0.46 does not. The tolerance comes from the new
    // face, so a box of zero width or height matches nothing.
    return std::abs(old.time - face.time) < 0.25 && std::abs(old.x - face.x) < face.width / 2 &&
           std::abs(old.y - face.y) < face.height / 2;
}

// Expects time, x and y as the first three columns; both queries for old decisions in replaceFaces
// begin with them.
Place placeFromRow(const Statement& row) { return Place{row.real(0), row.real(1), row.real(2)}; }

// The shot holding the time; in a gap, the shot before it; before every
// shot, none. The spans come in start order.
std::optional<ShotID> shotAt(const std::vector<ShotSpan>& spans, double time) {
    // With shots at 0 to 4 and 6 to 9, a time of 5 lies in no span, so the second loop walks back
    // from the end and finds the shot starting at 0. A time of 10 gives the shot starting at 6.
    // The backward walk finds the nearest earlier shot only because the spans are sorted.
    for (const ShotSpan& span : spans)
        if (span.range.contains(time)) return span.shot;
    for (auto span = spans.rbegin(); span != spans.rend(); ++span)
        if (span->range.start <= time) return span->shot;
    return std::nullopt;
}

} // namespace

// Reads columns 0 to 10 by position, so a change to the columns of faceSelect must be made here
// too, and in storedFaces, which reads one more after them. Shot and person may be NULL and then
// stay unset.
Face faceFromRow(const Statement& row) {
    Face face;
    face.id = FaceID(row.int64(0));
    face.clipID = ClipID(row.int64(1));
    if (auto shot = row.optionalInt64(2)) face.shotID = ShotID(*shot);
    face.time = row.real(3);
    face.x = row.real(4);
    face.y = row.real(5);
    face.width = row.real(6);
    face.height = row.real(7);
    face.quality = row.real(8);
    if (auto person = row.optionalInt64(9)) face.personID = PersonID(*person);
    face.assignment = assignmentFromColumn(row, 10);
    return face;
}

// A NULL column means that nobody, neither user nor program, has assigned the face.
std::optional<FaceAssignment> assignmentFromColumn(const Statement& row, int column) {
    if (row.isNull(column)) return std::nullopt;
    return faceAssignmentFromText(row.text(column));
}

void updateFaceState(StudioStore& store, ClipID clip, IndexState state) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET face_state = ? WHERE id = ?", {toText(state), clip});
}

// Offers only clips whose main indexing is done. The state fills the first placeholder; the
// indexer's token and the live bound fill those inside claimable, so the order of the values must
// follow that text.
std::vector<Clip> clipsPendingFaces(StudioStore& store, IndexState state, const IndexerID& indexer, Date now) {
    StudioStore::Guard conn = store.connection();
    return selectClips(store,
                       std::string(" WHERE face_state = ? AND index_state = 'indexed'") + claimable + " ORDER BY id",
                       {toText(state), indexer.token, liveBound(now)});
}

// Sends indexed clips back to the face queue, whatever their face state was. A clip that an
// indexer holds with a heartbeat at or after the live bound is left alone, so work in progress is
// not reset under it.
std::int64_t resetFaceStates(StudioStore& store, Date now) {
    StudioStore::Guard conn = store.connection();
    return conn->run(
        "UPDATE clip SET face_state = 'pending'\n WHERE index_state = 'indexed' AND (indexer IS NULL OR heartbeat < ?)",
        {liveBound(now)});
}

// Goes by the stored faces, so one face from another model is enough to list a clip, and a clip
// without faces is not listed.
std::vector<ClipID> clipsWithOtherFaceModel(StudioStore& store, const std::string& model) {
    StudioStore::Guard conn = store.connection();
    std::vector<ClipID> clips;
    for (std::int64_t id : conn->int64Column("SELECT DISTINCT clip_id FROM face WHERE model <> ?", {model}))
        clips.emplace_back(id);
    return clips;
}

// The reads, the delete and the inserts share one transaction, so that the old faces do not vanish
// without their replacements. An empty list is valid: it removes the clip's faces, along with the
// decisions on them, and returns 0. The result is the number of faces given, not of decisions
// carried over.
std::int64_t replaceFaces(StudioStore& store, ClipID clip, const std::string& model,
                          const std::vector<NewFace>& faces) {
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        // Read before the delete: the marks go with the old faces by cascade.
        const std::vector<OldAssignment> assignments =
            conn->rows("SELECT time, x, y, person_id FROM face WHERE clip_id = ? AND assigned = 'user'", {clip},
                       [](const Statement& row) {
                           OldAssignment old{placeFromRow(row), std::nullopt};
                           if (auto person = row.optionalInt64(3)) old.person = PersonID(*person);
                           return old;
                       });
        // The marks name only a face, so the join is what limits them to this clip.
        const std::vector<OldMark> marks = conn->rows(
            "SELECT f.time, f.x, f.y, n.person_id FROM face_not n JOIN face f ON f.id = n.face_id WHERE f.clip_id = ?",
            {clip}, [](const Statement& row) {
                return OldMark{placeFromRow(row), PersonID(row.int64(3))};
            });
        // The sort by start is what shotAt depends on.
        const std::vector<ShotSpan> spans = conn->rows(
            "SELECT id, start, end FROM shot WHERE clip_id = ? ORDER BY start", {clip}, [](const Statement& row) {
                return ShotSpan{ShotID(row.int64(0)), TimeRange{row.real(1), row.real(2)}};
            });
        conn->run("DELETE FROM face WHERE clip_id = ?", {clip});

        Statement insert = conn->prepare(
            "INSERT INTO face (clip_id, shot_id, time, x, y, w, h, quality, model, embedding, person_id, assigned)\n"
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Statement mark = conn->prepare("INSERT OR IGNORE INTO face_not (face_id, person_id) VALUES (?, ?)");
        for (const NewFace& face : faces) {
            // Both stay empty when no old decision is near, which stores an unassigned face. A
            // face pinned to nobody also has no person, but is stored with the user assignment, so
            // the two cases stay distinct.
            std::optional<PersonID> person;
            std::optional<std::string> assigned;
            // The first near decision wins. It is not used up, so two new faces close to the same
            // old one both receive it.
            for (const OldAssignment& old : assignments) {
                if (!isNear(old.place, face)) continue;
                person = old.person;
                assigned = std::string(toText(FaceAssignment::user));
                break;
            }
            insert.run({clip, shotAt(spans, face.time), face.time, face.x, face.y, face.width, face.height,
                        face.quality, model, vectorBlob(face.embedding), person, assigned});
            // Must be read before the marks are inserted, because those inserts can change the
            // last row id.
            const FaceID id(conn->lastInsertRowId());
            // Unlike the assignment, every near mark is carried over. Two old faces may both be
            // marked as not the same person; OR IGNORE then drops the second, equal pair.
            for (const OldMark& old : marks)
                if (isNear(old.place, face)) mark.run({id, old.person});
        }
    });
    return static_cast<std::int64_t>(faces.size());
}

std::vector<Face> faces(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    return conn->rows(faceSelect + " WHERE clip_id = ? ORDER BY time", {clip}, faceFromRow);
}

std::optional<Face> face(StudioStore& store, FaceID id) {
    StudioStore::Guard conn = store.connection();
    return conn->row(faceSelect + " WHERE id = ?", {id}, faceFromRow);
}

// Without a model, the faces of all models are returned, and embeddings of different models are
// not comparable.
std::vector<StoredFace> storedFaces(StudioStore& store, const std::optional<std::string>& model) {
    StudioStore::Guard conn = store.connection();
    static const std::string from = " FROM face";
    std::string sql = faceSelect;
    // Slips the embedding in just before " FROM face", making it column 11, after the eleven that
    // faceFromRow reads. This holds only while faceSelect ends in exactly that text.
    sql.insert(sql.size() - from.size(), ", embedding");
    std::vector<Value> values;
    if (model) {
        sql += " WHERE model = ?";
        values.emplace_back(*model);
    }
    return conn->rows(sql + " ORDER BY id", values, [](const Statement& row) {
        return StoredFace{faceFromRow(row), floatsFromBlob(row.bytes(11))};
    });
}

std::int64_t faceCount(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return scalarCount(store, "SELECT COUNT(*) FROM face");
}

// Clips in which none of the people appear have no entry. Each list of times is ascending through
// the ORDER BY, and a name given twice does not double them, since IN only tests membership.
std::unordered_map<ClipID, std::vector<double>> faceTimesOfPeople(StudioStore& store,
                                                                  const std::vector<std::string>& names) {
    StudioStore::Guard conn = store.connection();
    std::unordered_map<ClipID, std::vector<double>> times;
    if (names.empty()) return times;
    // The stored key is the name's normal form; lower() would fold ASCII
    // letters only and keep commas and runs of blanks.
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) keys.push_back(Person::clean(name));
    Statement statement = conn->prepare("SELECT f.clip_id, f.time FROM face f JOIN person p ON p.id = f.person_id\n"
                                        "WHERE p.key IN (" +
                                        jsonTextValues + ") ORDER BY f.clip_id, f.time");
    // The keys travel as one JSON list in a single parameter, so the SQL stays the same for any
    // number of names.
    statement.bind({jsonTextList(keys)});
    while (statement.step()) times[ClipID(statement.int64(0))].push_back(statement.real(1));
    return times;
}

// Maps a face to the people the user said it is not. A face without marks has no entry, so look it
// up with find rather than expecting an empty set.
std::unordered_map<FaceID, std::unordered_set<PersonID>> faceExclusions(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::unordered_map<FaceID, std::unordered_set<PersonID>> exclusions;
    Statement statement = conn->prepare("SELECT face_id, person_id FROM face_not");
    while (statement.step()) exclusions[FaceID(statement.int64(0))].insert(PersonID(statement.int64(1)));
    return exclusions;
}

} // namespace tarnix
