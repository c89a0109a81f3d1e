/*
 * Writes the sweep's results without overriding the user, and takes and restores the snapshots
 * that undo needs. The sweep's writes test the assigned column inside the UPDATE itself, so a
 * decision made between its reading and its writing wins. Snapshots of people are read before
 * those people are merged or deleted, because afterwards no row names them any more.
 */
#include "store/people_changes.h"

#include "store/internal/faces.h"
#include "store/json_list.h"

namespace tarnix {

namespace {

// The table name is joined into the SQL because a name cannot be bound as a parameter; the callers
// below pass fixed names. For row 9, person 4 stores 4 and 'auto', while no person stores NULL in
// both columns. If row 9 is 'user' by then, the WHERE matches nothing and it stays.
template <class RowID>
void writeSwept(StudioStore& store, const std::string& table,
                const std::vector<std::pair<RowID, std::optional<PersonID>>>& rows) {
    if (rows.empty()) return;
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        Statement update = conn->prepare("UPDATE " + table +
                                         " SET person_id = ?, assigned = CASE WHEN ? IS NULL THEN NULL ELSE 'auto' "
                                         "END WHERE id = ? AND (assigned IS NULL OR assigned = 'auto')");
        // The person is bound twice, once as the value and once for the test that picks between
        // 'auto' and NULL.
        for (const auto& [id, person] : rows) update.run({person, person, id});
    });
}

} // namespace

void writeSweptFaces(StudioStore& store, const std::vector<std::pair<FaceID, std::optional<PersonID>>>& rows) {
    writeSwept(store, "face", rows);
}

void writeSweptTurns(StudioStore& store, const std::vector<std::pair<SpeakerTurnID, std::optional<PersonID>>>& rows) {
    writeSwept(store, "speaker_turn", rows);
}

// Rows marked 'user' stay whatever their model, including those pinned to nobody, and rows already
// free are not rewritten. A row whose model is NULL is not matched either, since comparing with
// NULL is never true.
void freeFacesOfOtherModels(StudioStore& store, const std::string& model) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE face SET person_id = NULL, assigned = NULL WHERE model <> ? AND "
              "(assigned = 'auto' OR (assigned IS NULL AND person_id IS NOT NULL))",
              {model});
}

void freeTurnsOfOtherModels(StudioStore& store, const std::string& model) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE speaker_turn SET person_id = NULL, assigned = NULL WHERE model <> ? AND "
              "(assigned = 'auto' OR (assigned IS NULL AND person_id IS NOT NULL))",
              {model});
}

std::int64_t deleteShotAttributeOf(StudioStore& store, const std::string& key, const std::vector<ShotID>& shots) {
    if (shots.empty()) return 0;
    StudioStore::Guard conn = store.connection();
    return conn->run("DELETE FROM shot_attr WHERE key = ? AND shot_id IN (SELECT value FROM json_each(?))",
                     {key, jsonList(shots)});
}

std::string faceStamp(StudioStore& store, const std::string& model) {
    StudioStore::Guard conn = store.connection();
    // An aggregate without GROUP BY gives one row even for no faces, so front() is valid; COALESCE
    // keeps a NULL from blanking the whole text. Faces 2 and 5 give "2:5:7:" and then the sum of
    // places. Seventeen digits tell any two doubles apart, and the ! flag lets SQLite print that
    // many. Assignments are not part of the stamp, so giving a face to someone leaves it
    // unchanged.
    return conn
        ->rows("SELECT COUNT(*) || ':' || COALESCE(MAX(id), 0) || ':' || COALESCE(SUM(id), 0) || ':' || "
               "printf('%!.17g', TOTAL(time + x + y + quality)) FROM face WHERE model = ?",
               {model}, [](const Statement& row) { return row.text(0); })
        .front();
}

// Free faces are listed too, with neither person nor assignment.
std::vector<FaceAssignmentEntry> faceAssignmentsOfModel(StudioStore& store, const std::string& model) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT id, person_id, assigned FROM face WHERE model = ? ORDER BY id", {model},
                      [](const Statement& row) {
                          FaceAssignmentEntry entry{FaceID(row.int64(0)), std::nullopt, assignmentFromColumn(row, 2)};
                          if (auto person = row.optionalInt64(1)) entry.person = PersonID(*person);
                          return entry;
                      });
}

std::vector<FaceAssignmentEntry> faceAssignmentsOfPeople(StudioStore& store, const std::vector<PersonID>& people) {
    if (people.empty()) return {};
    StudioStore::Guard conn = store.connection();
    return conn->rows(
        "SELECT id, person_id, assigned FROM face WHERE person_id IN (SELECT value FROM json_each(?)) "
        "ORDER BY id",
        {jsonList(people)}, [](const Statement& row) {
            // The person can be read without a NULL check, because IN does not match a row whose
            // person_id is NULL.
            return FaceAssignmentEntry{FaceID(row.int64(0)), PersonID(row.int64(1)), assignmentFromColumn(row, 2)};
        });
}

std::vector<std::pair<FaceID, PersonID>> faceMarksOfPeople(StudioStore& store, const std::vector<PersonID>& people) {
    if (people.empty()) return {};
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT face_id, person_id FROM face_not WHERE person_id IN (SELECT value FROM json_each(?)) "
                      "ORDER BY person_id, face_id",
                      {jsonList(people)}, [](const Statement& row) {
                          return std::pair{FaceID(row.int64(0)), PersonID(row.int64(1))};
                      });
}

// Marks name people by id, so put the people back under their old ids first. Marks that still
// exist are skipped, and unlike setFacesNotPerson this leaves the faces' assignments alone.
void restoreFaceMarks(StudioStore& store, const std::vector<std::pair<FaceID, PersonID>>& marks) {
    if (marks.empty()) return;
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        Statement mark = conn->prepare("INSERT OR IGNORE INTO face_not (face_id, person_id) VALUES (?, ?)");
        for (const auto& [face, person] : marks) mark.run({face, person});
    });
}

} // namespace tarnix
