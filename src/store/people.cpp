/*
 * Keeps the person table and the two columns that tie a face to a person, person_id and assigned.
 * Together they hold a face's state: 'user' is a decision that stays, 'auto' is the sweep's guess,
 * and both NULL means free; 'user' with no person means pinned to nobody. Writes that touch
 * several tables or rows share a transaction, so a failure leaves no half-moved person. Functions
 * here call one another while holding the connection guard, so the same thread must be able to
 * take it again.
 */
#include "store/people.h"

#include <algorithm>
#include <iterator>

#include "store/internal/assignments.h"
#include "store/internal/faces.h"
#include "store/json_list.h"

namespace tarnix {

std::vector<Person> people(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    // The LEFT JOIN keeps people without faces, whose sums come out as 0 through the ELSE
    // branches. Turns are counted in subqueries because joining them as well would multiply the
    // rows: 3 faces and 2 turns would give 6 rows and count each face twice.
    return conn->rows("SELECT p.id, p.name, p.created_at,\n"
                      "       SUM(CASE WHEN f.assigned = 'user' AND f.person_id IS NOT NULL THEN 1 ELSE 0 END),\n"
                      "       SUM(CASE WHEN f.assigned = 'auto' THEN 1 ELSE 0 END),\n"
                      "       (SELECT COUNT(*) FROM speaker_turn t WHERE t.person_id = p.id AND t.assigned = 'user'),\n"
                      "       (SELECT COUNT(*) FROM speaker_turn t WHERE t.person_id = p.id AND t.assigned = 'auto')\n"
                      "  FROM person p LEFT JOIN face f ON f.person_id = p.id\n"
                      " GROUP BY p.id ORDER BY p.name",
                      {}, [](const Statement& row) {
                          return Person{PersonID(row.int64(0)), row.text(1),  Date{row.real(2)}, row.int64(3),
                                        row.int64(4),           row.int64(5), row.int64(6)};
                      });
}

std::optional<Person> person(StudioStore& store, PersonID id) {
    StudioStore::Guard conn = store.connection();
    // Goes through the whole list so that the counts are worked out in one place; the cost
    // therefore grows with the number of people and faces, not with the one person asked for.
    std::vector<Person> all = people(store);
    const auto found = std::find_if(all.begin(), all.end(), [&](const Person& person) { return person.id == id; });
    if (found == all.end()) return std::nullopt;
    return std::move(*found);
}

std::optional<Person> personNamed(StudioStore& store, const std::string& name) {
    StudioStore::Guard conn = store.connection();
    // The lookup compares cleaned names, so it finds a person only because insertPerson and
    // renamePerson store the key with the same Person::clean.
    const std::vector<std::int64_t> ids =
        conn->int64Column("SELECT id FROM person WHERE key = ?", {Person::clean(name)});
    if (ids.empty()) return std::nullopt;
    return person(store, PersonID(ids.front()));
}

// The returned Person is built from the arguments, not read back, so its face and turn counts are
// left at their defaults even when an undo is about to restore assignments.
Person insertPerson(StudioStore& store, const std::string& name, std::optional<PersonID> id,
                    std::optional<Date> created) {
    StudioStore::Guard conn = store.connection();
    const Date createdAt = created.value_or(Date::now());
    if (id) {
        conn->run("INSERT INTO person (id, name, key, created_at) VALUES (?, ?, ?, ?)",
                  {*id, name, Person::clean(name), createdAt});
        return Person{*id, name, createdAt};
    }
    conn->run("INSERT INTO person (name, key, created_at) VALUES (?, ?, ?)", {name, Person::clean(name), createdAt});
    // The new id has to be read before anything else inserts on this connection, which is why the
    // guard is still held.
    return Person{PersonID(conn->lastInsertRowId()), name, createdAt};
}

// Name and key change together; with a stale key, personNamed would go on finding the person under
// the old name. An unknown id changes nothing.
void renamePerson(StudioStore& store, PersonID id, const std::string& name) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE person SET name = ?, key = ? WHERE id = ?", {name, Person::clean(name), id});
}

void deletePerson(StudioStore& store, PersonID id) {
    StudioStore::Guard conn = store.connection();
    // Clearing assigned along with person_id matters: a confirmed face that lost only its person
    // would read as pinned to nobody, and the sweep would then leave it alone.
    store.transaction([&] {
        // Confirmed or automatic, the faces and turns are free for anyone now.
        conn->run("UPDATE face SET person_id = NULL, assigned = NULL WHERE person_id = ?", {id});
        conn->run("UPDATE speaker_turn SET person_id = NULL, assigned = NULL WHERE person_id = ?", {id});
        conn->run("DELETE FROM person WHERE id = ?", {id});
    });
}

void mergePeople(StudioStore& store, const std::vector<PersonID>& people, PersonID target) {
    StudioStore::Guard conn = store.connection();
    std::vector<PersonID> others;
    // The target is taken out because the listed people are deleted at the end. Merging 3, 5 and 7
    // into 5 moves the rows of 3 and 7 and deletes those two; a list holding only 5 does nothing.
    std::copy_if(people.begin(), people.end(), std::back_inserter(others),
                 [&](PersonID person) { return person != target; });
    if (others.empty()) return;
    const Value list = jsonList(others);
    store.transaction([&] {
        // The assigned column stays: confirmed stays confirmed, automatic
        // stays automatic. Marks naming the merged people go with them.
        conn->run("UPDATE face SET person_id = ? WHERE person_id IN (SELECT value FROM json_each(?))", {target, list});
        conn->run("UPDATE speaker_turn SET person_id = ? WHERE person_id IN (SELECT value FROM json_each(?))",
                  {target, list});
        conn->run("DELETE FROM person WHERE id IN (SELECT value FROM json_each(?))", {list});
    });
}

void resetPeople(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    // The clip states go back to 'pending' in the same transaction, so no clip is left marked as
    // done while its faces and turns are gone.
    store.transaction([&] {
        conn->run("DELETE FROM face");
        conn->run("DELETE FROM speaker_turn");
        conn->run("DELETE FROM person");
        conn->run("UPDATE clip SET face_state = 'pending', speaker_state = 'pending'");
    });
}

// With no person, NULL is bound beside 'user', which differs from unassignFaces: there assigned is
// cleared too and the sweep may claim the face again.
void assignFacesToPerson(StudioStore& store, const std::vector<FaceID>& faces, std::optional<PersonID> person) {
    StudioStore::Guard conn = store.connection();
    if (faces.empty()) return;
    conn->run("UPDATE face SET person_id = ?, assigned = 'user' WHERE id IN (SELECT value FROM json_each(?))",
              {person, jsonList(faces)});
}

// Ids without a row are left out, repeated ids come back once and the order is not promised, so
// match entries by their face and not by position.
std::vector<FaceAssignmentEntry> faceAssignments(StudioStore& store, const std::vector<FaceID>& faces) {
    StudioStore::Guard conn = store.connection();
    if (faces.empty()) return {};
    return conn->rows("SELECT id, person_id, assigned FROM face WHERE id IN (SELECT value FROM json_each(?))",
                      {jsonList(faces)}, [](const Statement& row) {
                          FaceAssignmentEntry entry{FaceID(row.int64(0)), std::nullopt, assignmentFromColumn(row, 2)};
                          if (auto person = row.optionalInt64(1)) entry.person = PersonID(*person);
                          return entry;
                      });
}

void writeFaceAssignments(StudioStore& store, const std::vector<FaceAssignmentEntry>& entries) {
    std::vector<AssignmentRow> rows;
    for (const FaceAssignmentEntry& entry : entries) rows.push_back({entry.face.raw, entry.person, entry.assignment});
    writeAssignments(store, AssignedRows::faces, rows);
}

// An empty list is passed on instead of returning early, since a sweep that matched nobody still
// has a previous result to replace.
void writeAutoFaceAssignments(StudioStore& store, const std::vector<std::pair<FaceID, PersonID>>& pairs) {
    std::vector<std::pair<std::int64_t, PersonID>> rows;
    for (const auto& [face, person] : pairs) rows.emplace_back(face.raw, person);
    writeAutoAssignments(store, AssignedRows::faces, rows);
}

void unassignFaces(StudioStore& store, const std::vector<FaceID>& faces) {
    StudioStore::Guard conn = store.connection();
    if (faces.empty()) return;
    store.transaction([&] {
        Statement update = conn->prepare("UPDATE face SET person_id = NULL, assigned = NULL WHERE id = ?");
        for (FaceID face : faces) update.run({face});
    });
}

void setFacesNotPerson(StudioStore& store, const std::vector<FaceID>& faces, PersonID person, bool marked) {
    StudioStore::Guard conn = store.connection();
    if (faces.empty()) return;
    store.transaction([&] {
        // Marking also frees the face if it is an automatic match of this very person. A face
        // matched to person 4 and marked as not 4 becomes free; one matched to 7 keeps 7.
        // Unmarking only deletes the mark and does not bring the earlier match back.
        if (marked) {
            Statement mark = conn->prepare("INSERT OR IGNORE INTO face_not (face_id, person_id) VALUES (?, ?)");
            // Only the sweep's guess of that person gives way; a confirmation stays.
            Statement release = conn->prepare("UPDATE face SET person_id = NULL, assigned = NULL WHERE id = ? AND "
                                              "person_id = ? AND assigned = 'auto'");
            for (FaceID face : faces) {
                mark.run({face, person});
                release.run({face, person});
            }
        } else {
            Statement unmark = conn->prepare("DELETE FROM face_not WHERE face_id = ? AND person_id = ?");
            for (FaceID face : faces) unmark.run({face, person});
        }
    });
}

} // namespace tarnix
