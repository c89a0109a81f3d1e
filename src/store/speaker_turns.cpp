/*
 * Keeps the speaker_turn table and the speaker_state column of clip, with a few read-only lookups
 * on shots and clips beside them. A clip passes from the queue query, which picks it by state, to
 * the replacement of its turns in one transaction, where user pins are carried across by overlap;
 * changing the state is a separate call. Lists of ids travel as one JSON parameter that json_each
 * expands, so the SQL text is the same for any length. Rows are read by column index, so each
 * SELECT and its reader must change together.
 */
#include "store/speaker_turns.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "store/internal/assignments.h"
#include "store/internal/faces.h"
#include "store/internal/rows.h"
#include "store/internal/speaker_turns.h"
#include "store/internal/transcript_vectors.h"
#include "store/json_list.h"
#include "store/live_bound.h"
#include "store/usage.h"

namespace tarnix {

namespace {

// turnFromRow reads these eight by index, 0 to 7. storedTurns spells out the same eight in the
// same order and adds the embedding at 8, so a column added here has to be added there too.
constexpr const char* turnColumns =
    "SELECT id, clip_id, start, end, speaker, model, person_id, assigned FROM speaker_turn";

// An old turn the user pinned, kept while its clip's turns are replaced.
struct PinnedTurn {
    TimeRange range;
    std::optional<PersonID> person; // none when pinned to nobody
};

// Strictly more than half the shorter of the two turns, so a turn of no
// length never inherits a pin.
bool overlapsMostly(const TimeRange& old, const TimeRange& turn) {
    // Old 0 to 10 against new 8 to 12 overlaps by 2, and half the shorter is also 2, so the pin is
    // not inherited; new 7 to 11 overlaps by 3 and inherits it.
    return turn.overlap(old) > std::min(turn.duration(), old.duration()) / 2;
}

// The column name is pasted into the SQL, so it must be a fixed name from the code, as both
// callers pass; the list is a JSON array bound as one value. Ids that match no row give no entry,
// and the entries come in no promised order.
std::vector<TurnAssignmentEntry> turnAssignmentsWhere(Connection& conn, const std::string& column, const Value& list) {
    const std::string sql =
        "SELECT id, person_id, assigned FROM speaker_turn WHERE " + column + " IN (SELECT value FROM json_each(?))";
    return conn.rows(sql, {list}, [](const Statement& row) {
        TurnAssignmentEntry entry{SpeakerTurnID(row.int64(0)), std::nullopt, assignmentFromColumn(row, 2)};
        if (auto person = row.optionalInt64(1)) entry.person = PersonID(*person);
        return entry;
    });
}

std::vector<ClipID> clipIDs(const std::vector<std::int64_t>& raws) {
    std::vector<ClipID> ids;
    ids.reserve(raws.size());
    for (std::int64_t raw : raws) ids.emplace_back(raw);
    return ids;
}

} // namespace

// The row may be wider than turnColumns, as in storedTurns, so long as its first eight columns
// keep that order.
SpeakerTurn turnFromRow(const Statement& row) {
    SpeakerTurn turn;
    turn.id = SpeakerTurnID(row.int64(0));
    turn.clipID = ClipID(row.int64(1));
    turn.range = TimeRange{row.real(2), row.real(3)};
    turn.speaker = row.int64(4);
    turn.model = row.text(5);
    // A NULL person is found both on an unassigned turn and on one pinned to nobody; the
    // assignment read below tells them apart.
    if (auto person = row.optionalInt64(6)) turn.personID = PersonID(*person);
    turn.assignment = assignmentFromColumn(row, 7);
    return turn;
}

// A clip that is not there gives nullopt rather than a default state.
std::optional<IndexState> speakerState(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    const auto text = conn->value<std::string>("SELECT speaker_state FROM clip WHERE id = ?", {clip});
    if (!text) return std::nullopt;
    return indexStateFromText(*text);
}

void updateSpeakerState(StudioStore& store, ClipID clip, IndexState state) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET speaker_state = ? WHERE id = ?", {toText(state), clip});
}

// A clip qualifies only once both its index and its audio are 'indexed', and photos never do. The
// values are bound in placeholder order: the state first, then the indexer's token and the live
// bound for the claimable fragment. Ordering by id makes repeated calls offer the clips in the
// same order.
std::vector<ClipID> clipsPendingSpeakers(StudioStore& store, IndexState state, const IndexerID& indexer, Date now) {
    StudioStore::Guard conn = store.connection();
    return clipIDs(conn->int64Column(
        std::string(
            "SELECT id FROM clip\n WHERE speaker_state = ? AND index_state = 'indexed' AND audio_state = 'indexed' "
            "AND kind <> 'photo'\n  ") +
            claimable + "\n ORDER BY id",
        {toText(state), indexer.token, liveBound(now)}));
}

// One turn by another model is enough to list the clip, and DISTINCT lists it once however many
// there are. A clip without turns is not found here.
std::vector<ClipID> clipsWithOtherSpeakerModel(StudioStore& store, const std::string& model) {
    StudioStore::Guard conn = store.connection();
    return clipIDs(conn->int64Column("SELECT DISTINCT clip_id FROM speaker_turn WHERE model <> ?", {model}));
}

// Answers the number of turns written, not of those replaced. An empty list leaves the clip with
// no turns, and its pins go with them. The clip's speaker_state is not touched.
std::int64_t replaceSpeakerTurns(StudioStore& store, ClipID clip, const std::string& model,
                                 const std::vector<NewTurn>& newTurns) {
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        // Must be read before the delete below, which removes the rows that hold the pins.
        const std::vector<PinnedTurn> pinned =
            conn->rows("SELECT start, end, person_id FROM speaker_turn WHERE clip_id = ? AND assigned = 'user'", {clip},
                       [](const Statement& row) {
                           PinnedTurn turn{TimeRange{row.real(0), row.real(1)}, std::nullopt};
                           if (auto person = row.optionalInt64(2)) turn.person = PersonID(*person);
                           return turn;
                       });
        // The new turns take ids above every id in the table, never the ids
        // of the turns they replace: otherwise replacing the newest clip's
        // turns by as many would leave the change stamp as it was.
        std::int64_t nextID = scalarCount(store, "SELECT COALESCE(MAX(id), 0) FROM speaker_turn") + 1;
        // Has to follow the reading of MAX(id). If the clip holds the newest turns, 10 to 12, the
        // new ones start at 13; read after this delete, the highest id would be 9 or less and 10
        // could be given out again.
        conn->run("DELETE FROM speaker_turn WHERE clip_id = ?", {clip});

        Statement insert = conn->prepare(
            "INSERT INTO speaker_turn (id, clip_id, start, end, speaker, model, embedding, person_id, assigned)\n"
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const NewTurn& turn : newTurns) {
            // Both stay empty when no pin matches, and the turn is stored as unassigned.
            std::optional<PersonID> person;
            std::optional<std::string> assigned;
            for (const PinnedTurn& old : pinned) {
                if (!overlapsMostly(old.range, turn.range)) continue;
                // May be none: a pin to nobody carries over as an empty person with 'user' beside
                // it.
                person = old.person;
                assigned = std::string(toText(FaceAssignment::user));
                // The first matching pin decides. Pins are not used up, so an old turn of 0 to 10
                // split into 0 to 5 and 5 to 10 passes its person to both halves.
                break;
            }
            insert.run({nextID++, clip, turn.range.start, turn.range.end, turn.speaker, model,
                        vectorBlob(turn.embedding), person, assigned});
        }
    });
    return static_cast<std::int64_t>(newTurns.size());
}

std::vector<SpeakerTurn> speakerTurns(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    return conn->rows(std::string(turnColumns) + " WHERE clip_id = ? ORDER BY start", {clip}, turnFromRow);
}

// The result follows clip and start, not the order of the ids. An id given twice yields one turn,
// and an unknown id none.
std::vector<SpeakerTurn> speakerTurnsWithIDs(StudioStore& store, const std::vector<SpeakerTurnID>& ids) {
    StudioStore::Guard conn = store.connection();
    if (ids.empty()) return {};
    return conn->rows(std::string(turnColumns) +
                          " WHERE id IN (SELECT value FROM json_each(?)) ORDER BY clip_id, start",
                      {jsonList(ids)}, turnFromRow);
}

// Each filter is optional, and without either the whole table is read with its embeddings. A
// condition and its value are added together, so the placeholders and the values stay in the same
// order.
std::vector<StoredTurn> storedTurns(StudioStore& store, const std::optional<std::string>& model,
                                    std::optional<ProjectID> project) {
    StudioStore::Guard conn = store.connection();
    std::string sql = "SELECT t.id, t.clip_id, t.start, t.end, t.speaker, t.model, t.person_id, t.assigned, "
                      "t.embedding FROM speaker_turn t";
    std::vector<std::string> conditions;
    std::vector<Value> values;
    // Turns hold no project of their own, so the clip table is joined, but only when this filter
    // needs it.
    if (project) {
        sql += " JOIN clip c ON c.id = t.clip_id";
        conditions.push_back("c.project_id = ?");
        values.emplace_back(*project);
    }
    if (model) {
        conditions.push_back("t.model = ?");
        values.emplace_back(*model);
    }
    // With both filters this gives " WHERE c.project_id = ? AND t.model = ?"; with none, nothing
    // is added.
    for (std::size_t i = 0; i < conditions.size(); ++i) sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
    return conn->rows(sql + " ORDER BY t.clip_id, t.start", values, [](const Statement& row) {
        return StoredTurn{turnFromRow(row), floatsFromBlob(row.bytes(8))};
    });
}

std::int64_t speakerTurnCount(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return scalarCount(store, "SELECT COUNT(*) FROM speaker_turn");
}

// Only ids and times go into the stamp, so giving a turn to another person leaves it as it was.
// COALESCE and TOTAL turn the NULLs of an empty table into zeros, which gives "0:0:0:0:0".
std::string speakerTurnStamp(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    // The shortest text that reads back as the same double, so two different sums never share a
    // text; std::to_string would round to six decimals and hide a small shift.
    const auto shortest = [](double value) {
        std::array<char, 32> text{};
        // The longest such text of a double takes 24 characters, so 32 are enough for any value.
        const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
        return std::string(text.data(), end);
    };
    // The summed times catch turns written under ids that were freed, which
    // would leave count, highest id and id sum as they were.
    return conn
        ->row("SELECT COUNT(*), COALESCE(MAX(id), 0), COALESCE(SUM(id), 0), TOTAL(start), TOTAL(\"end\") "
              "FROM speaker_turn",
              {},
              [&](const Statement& row) {
                  return std::to_string(row.int64(0)) + ":" + std::to_string(row.int64(1)) + ":" +
                         std::to_string(row.int64(2)) + ":" + shortest(row.real(3)) + ":" + shortest(row.real(4));
              })
        .value_or("");
}

// Turns pinned to nobody have no person and are left out, and a person without turns has no entry.
// The two sums must stay in the order of the fields of TurnCounts.
std::unordered_map<PersonID, TurnCounts> turnCountsByPerson(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    Statement statement = conn->prepare("SELECT person_id, SUM(CASE WHEN assigned = 'user' THEN 1 ELSE 0 END), "
                                        "SUM(CASE WHEN assigned = 'auto' THEN 1 ELSE 0 END)\n"
                                        "  FROM speaker_turn WHERE person_id IS NOT NULL GROUP BY person_id");
    std::unordered_map<PersonID, TurnCounts> counts;
    while (statement.step()) counts[PersonID(statement.int64(0))] = TurnCounts{statement.int64(1), statement.int64(2)};
    return counts;
}

std::unordered_map<ClipID, std::vector<ShotSpan>> allShotSpans(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    Statement statement = conn->prepare("SELECT clip_id, id, start, end FROM shot ORDER BY clip_id, start");
    std::unordered_map<ClipID, std::vector<ShotSpan>> spans;
    // Rows arrive by clip and start, so each clip's spans end up in ascending order without
    // sorting. A clip without shots gets no key.
    while (statement.step())
        spans[ClipID(statement.int64(0))].push_back(
            ShotSpan{ShotID(statement.int64(1)), TimeRange{statement.real(2), statement.real(3)}});
    return spans;
}

std::unordered_map<ClipID, ClipPlace> clipPlaces(StudioStore& store, std::optional<ProjectID> project) {
    StudioStore::Guard conn = store.connection();
    std::string sql = "SELECT id, project_id, recorded_at, path FROM clip";
    std::vector<Value> values;
    if (project) {
        sql += " WHERE project_id = ?";
        values.emplace_back(*project);
    }
    Statement statement = conn->prepare(sql);
    statement.bind(values);
    std::unordered_map<ClipID, ClipPlace> places;
    while (statement.step()) {
        ClipPlace place{ProjectID(statement.int64(1)), std::nullopt, statement.text(3)};
        // recorded_at may be NULL, which leaves the date empty instead of reading as zero.
        if (auto seconds = statement.optionalReal(2)) place.recordedAt = Date{*seconds};
        places[ClipID(statement.int64(0))] = std::move(place);
    }
    return places;
}

// Sets 'user' whether or not a person is given, and that mark is what replaceSpeakerTurns looks
// for when it carries pins over.
void assignTurnsToPerson(StudioStore& store, const std::vector<SpeakerTurnID>& ids, std::optional<PersonID> person) {
    StudioStore::Guard conn = store.connection();
    if (ids.empty()) return;
    conn->run("UPDATE speaker_turn SET person_id = ?, assigned = 'user' WHERE id IN (SELECT value FROM json_each(?))",
              {person, jsonList(ids)});
}

std::vector<TurnAssignmentEntry> turnAssignments(StudioStore& store, const std::vector<SpeakerTurnID>& ids) {
    StudioStore::Guard conn = store.connection();
    if (ids.empty()) return {};
    return turnAssignmentsWhere(*conn, "id", jsonList(ids));
}

// Turns pinned to nobody never match here, since a NULL person_id is in no list.
std::vector<TurnAssignmentEntry> turnAssignmentsOfPeople(StudioStore& store, const std::vector<PersonID>& people) {
    StudioStore::Guard conn = store.connection();
    if (people.empty()) return {};
    return turnAssignmentsWhere(*conn, "person_id", jsonList(people));
}

// The typed ids become raw numbers for the shared writer, which is told by
// AssignedRows::speakerTurns whose rows they are.
void writeTurnAssignments(StudioStore& store, const std::vector<TurnAssignmentEntry>& entries) {
    std::vector<AssignmentRow> rows;
    for (const TurnAssignmentEntry& entry : entries) rows.push_back({entry.turn.raw, entry.person, entry.assignment});
    writeAssignments(store, AssignedRows::speakerTurns, rows);
}

// There is no early return for an empty list: a matching that found nobody still reaches the
// shared writer.
void writeAutoTurnAssignments(StudioStore& store, const std::vector<std::pair<SpeakerTurnID, PersonID>>& pairs) {
    std::vector<std::pair<std::int64_t, PersonID>> rows;
    for (const auto& [turn, person] : pairs) rows.emplace_back(turn.raw, person);
    writeAutoAssignments(store, AssignedRows::speakerTurns, rows);
}

// Leaves assigned alone, unlike assignTurnsToPerson: a pinned turn stays pinned and an inferred
// one stays inferred under the new person.
void moveTurnsToPerson(StudioStore& store, const std::vector<PersonID>& people, PersonID person) {
    StudioStore::Guard conn = store.connection();
    if (people.empty()) return;
    conn->run("UPDATE speaker_turn SET person_id = ? WHERE person_id IN (SELECT value FROM json_each(?))",
              {person, jsonList(people)});
}

// One transaction, so that no clip keeps a finished state after its turns are gone. User pins are
// lost too, since nothing is left to carry them over. Photos are set to 'pending' as well, but
// clipsPendingSpeakers leaves them out by kind.
void resetSpeakerTurns(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        conn->run("DELETE FROM speaker_turn");
        conn->run("UPDATE clip SET speaker_state = 'pending'");
    });
}

} // namespace tarnix
