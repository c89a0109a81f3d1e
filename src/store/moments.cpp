/*
 * Reads and writes a project's moment rows, with the policy held as JSON text in one column. Each
 * public function takes the store's connection for its whole length. Rows are read by column
 * number, so the SELECT lists and the row readers must change together.
 */
#include "store/moments.h"

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "store/internal/stacks.h"

namespace tarnix {

namespace {

// A policy the column cannot give whole reads as the default policy, so a
// bad row never hides the project's other moments.
MomentPolicy policyFromText(const std::string& text) {
    // Only a DecodingError falls back to the default; any other exception leaves this function.
    try {
        return parseJson(text).get<MomentPolicy>();
    } catch (const DecodingError&) {
        return MomentPolicy();
    }
}

std::string policyText(const MomentPolicy& policy) { return writeJson(nlohmann::json(policy)); }

// The numbers follow the SELECT in moments(): a column added in the middle there moves each one
// after it.
MomentRow momentFromRow(const Statement& row) {
    MomentRow moment;
    moment.id = row.int64(0);
    moment.project = ProjectID(row.int64(1));
    moment.packKey = row.optionalText(2);
    moment.name = row.text(3);
    moment.query = row.text(4);
    moment.chapter = row.optionalText(5);
    moment.policy = policyFromText(row.text(6));
    moment.hidden = row.int64(7) != 0;
    moment.position = row.int64(8);
    return moment;
}

} // namespace

std::vector<MomentRow> moments(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT id, project_id, pack_key, name, query, chapter, policy, hidden, position\n"
                      "FROM moment WHERE project_id = ? ORDER BY position, id",
                      {project}, momentFromRow);
}

// With keepID the row goes in under its own id; without it row.id is ignored, and the returned
// copy carries the id SQLite gave.
MomentRow insertMoment(StudioStore& store, const MomentRow& row, bool keepID) {
    StudioStore::Guard conn = store.connection();
    MomentRow written = row;
    // In the order of both column lists below; the kept id goes in front of them.
    const std::vector<Value> fields{row.project, row.packKey, row.name, row.query, row.chapter, policyText(row.policy),
                                    row.hidden,  row.position};
    if (keepID) {
        std::vector<Value> values{row.id};
        values.insert(values.end(), fields.begin(), fields.end());
        conn->run("INSERT INTO moment (id, project_id, pack_key, name, query, chapter, policy, hidden, position)\n"
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  values);
    } else {
        conn->run("INSERT INTO moment (project_id, pack_key, name, query, chapter, policy, hidden, position)\n"
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  fields);
        // SQLite keeps this id per connection, so it is read before another insert can run there.
        written.id = conn->lastInsertRowId();
    }
    return written;
}

// The project and pack key stay as stored, whatever the row says. An id the table does not hold
// changes nothing and raises no error.
void updateMoment(StudioStore& store, const MomentRow& row) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE moment SET name = ?, query = ?, chapter = ?, policy = ?, hidden = ?, position = ? WHERE id = ?",
              {row.name, row.query, row.chapter, policyText(row.policy), row.hidden, row.position, row.id});
}

void deleteMoment(StudioStore& store, std::int64_t id) {
    StudioStore::Guard conn = store.connection();
    conn->run("DELETE FROM moment WHERE id = ?", {id});
}

// One past the largest position, so gaps are not refilled: 0, 1 and 4 give 5. Without rows MAX is
// NULL, and -1 + 1 gives 0.
std::int64_t nextMomentPosition(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    return conn
        ->value<std::int64_t>("SELECT COALESCE(MAX(position), -1) + 1 FROM moment WHERE project_id = ?", {project})
        .value_or(0);
}

std::vector<Range> momentRanges(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    // A range is tied to its project only through its stack, hence the join.
    return conn->rows("SELECT r.id, r.stack_id, r.shot_id, r.in_s, r.out_s, r.position, r.moment, r.why\n"
                      "FROM range r JOIN stack s ON s.id = r.stack_id\n"
                      "WHERE s.project_id = ? AND r.moment IS NOT NULL ORDER BY r.stack_id, r.position",
                      {project}, rangeFromRow);
}

} // namespace tarnix
