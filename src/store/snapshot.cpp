#include "store/snapshot.h"

#include <map>
#include <utility>

#include "store/internal/rows.h"

namespace tarnix {

namespace {

using Row = ProjectSnapshot::Row;

Value cellValue(const Statement& row, int column) {
    switch (row.storageClass(column)) {
    case Statement::StorageClass::integer:
        return row.int64(column);
    case Statement::StorageClass::real:
        return row.real(column);
    case Statement::StorageClass::text:
        return row.text(column);
    // A zero-length BLOB stays a blob, so that it is restored as one.
    case Statement::StorageClass::blob:
        return row.bytes(column);
    case Statement::StorageClass::null:
        return nullptr;
    }
    return nullptr;
}

struct TakenRow {
    std::int64_t rowid = 0;
    Row row;
};

// The rows of the table whose column holds one of the values, with all
// their columns. Names come from the schema and are quoted; the values are
// bound, through one statement for them all.
std::vector<TakenRow> rowsWhere(Connection& conn, const std::string& table, const std::string& column,
                                const std::vector<Value>& values) {
    const std::vector<std::string> columns =
        conn.rows("SELECT name FROM pragma_table_info(?)", {table}, firstColumnText);
    std::string sql = "SELECT rowid";
    for (const std::string& name : columns) sql += ", " + quotedName(name);
    sql += " FROM " + quotedName(table) + " WHERE " + quotedName(column) + " = ?";
    Statement statement = conn.prepare(sql);
    std::vector<TakenRow> found;
    for (const Value& value : values) {
        statement.bind({value});
        while (statement.step()) {
            TakenRow taken{statement.int64(0), {}};
            for (std::size_t i = 0; i < columns.size(); ++i)
                taken.row[columns[i]] = cellValue(statement, static_cast<int>(i + 1));
            found.push_back(std::move(taken));
        }
        statement.reset();
    }
    return found;
}

// A key whose rows go when the row they point at is deleted.
struct CascadingKey {
    std::string table;
    std::string column;
    std::string parent;
    std::string parentColumn;
};

// Read from the schema, so that a table a later migration links to
// projects, clips or shots is captured without a change here.
std::vector<CascadingKey> cascadingKeys(Connection& conn) {
    std::vector<CascadingKey> keys;
    for (const std::string& table :
         conn.rows("SELECT name FROM sqlite_master WHERE type = 'table'", {}, firstColumnText)) {
        try {
            Statement statement =
                conn.prepare("SELECT \"table\", \"from\", \"to\", on_delete FROM pragma_foreign_key_list(?)");
            statement.bind({table});
            while (statement.step())
                if (statement.text(3) == "CASCADE")
                    keys.push_back(
                        {table, statement.text(1), statement.text(0), statement.optionalText(2).value_or("rowid")});
        } catch (const SQLiteError&) {
            // A table whose keys cannot be read is taken as not belonging.
        }
    }
    return keys;
}

void insertRow(Connection& conn, const std::string& table, const Row& row) {
    std::string names, marks;
    std::vector<Value> values;
    for (const auto& [name, value] : row) {
        if (!values.empty()) {
            names += ", ";
            marks += ", ";
        }
        names += quotedName(name);
        marks += "?";
        values.push_back(value);
    }
    conn.run("INSERT INTO " + quotedName(table) + " (" + names + ") VALUES (" + marks + ")", values);
}

} // namespace

ProjectID ProjectSnapshot::id() const {
    const auto entry = record.find("id");
    if (entry == record.end()) return ProjectID(0);
    const auto* raw = std::get_if<std::int64_t>(&entry->second.storage());
    return ProjectID(raw != nullptr ? *raw : 0);
}

std::optional<ProjectSnapshot> snapshot(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    std::vector<TakenRow> records = rowsWhere(*conn, "project", "id", {Value(project)});
    if (records.empty()) return std::nullopt;
    const std::vector<CascadingKey> keys = cascadingKeys(*conn);

    // Every row the project's deletion would take along: the rows pointing
    // at it, the rows pointing at those, and so on. A row reached twice (a
    // range by its stack and by its shot) is taken once.
    std::map<std::string, std::map<std::int64_t, Row>> taken;
    taken["project"][records.front().rowid] = records.front().row;
    std::vector<std::pair<std::string, std::vector<Row>>> fresh{{"project", {records.front().row}}};
    while (!fresh.empty()) {
        const std::pair<std::string, std::vector<Row>> parent = std::move(fresh.back());
        fresh.pop_back();
        for (const CascadingKey& key : keys) {
            if (key.parent != parent.first) continue;
            std::vector<Value> values;
            for (const Row& row : parent.second)
                if (const auto value = row.find(key.parentColumn); value != row.end()) values.push_back(value->second);
            std::vector<Row> added;
            std::map<std::int64_t, Row>& into = taken[key.table];
            for (TakenRow& found : rowsWhere(*conn, key.table, key.column, values))
                if (into.emplace(found.rowid, found.row).second) added.push_back(std::move(found.row));
            if (!added.empty()) fresh.emplace_back(key.table, std::move(added));
        }
    }

    ProjectSnapshot snapshot;
    snapshot.record = std::move(records.front().row);
    // In name order, so that two snapshots of the same rows compare equal.
    for (auto& [table, rows] : taken) {
        if (table == "project" || rows.empty()) continue;
        ProjectSnapshot::TableRows entry{table, {}};
        for (auto& [rowid, row] : rows) entry.rows.push_back(std::move(row));
        snapshot.rows.push_back(std::move(entry));
    }
    return snapshot;
}

std::optional<ProjectSnapshot> removeProject(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    std::optional<ProjectSnapshot> removed;
    store.transaction([&] {
        removed = snapshot(store, project);
        conn->run("DELETE FROM project WHERE id = ?", {project});
    });
    return removed;
}

void restore(StudioStore& store, const ProjectSnapshot& snapshot) {
    StudioStore::Guard conn = store.connection();
    // Plain inserts: a row whose id another row has taken since makes the
    // whole restore fail rather than replace that row. Rows of one table may
    // point at rows of a table restored later, so keys are checked at the
    // end.
    store.transaction([&] {
        conn->exec("PRAGMA defer_foreign_keys = ON");
        insertRow(*conn, "project", snapshot.record);
        for (const auto& [table, rows] : snapshot.rows)
            for (const Row& row : rows) insertRow(*conn, table, row);
        // The shot text index is contentless: an entry comes back only by
        // being added again with its exact text.
        for (const auto& [table, rows] : snapshot.rows) {
            if (table != "shot_attr") continue;
            for (const Row& row : rows)
                if (row.at("key") == Value("text") && row.at("text") != Value(nullptr))
                    conn->run("INSERT INTO shot_text_fts(rowid, text) VALUES (?, ?)",
                              {row.at("shot_id"), row.at("text")});
        }
    });
}

} // namespace tarnix
