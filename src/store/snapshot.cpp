#include "store/snapshot.h"

#include <algorithm>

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

// Every row of the table whose key column equals the id, with all columns.
// Names come from the schema and are quoted; the id is bound.
std::vector<Row> rowsWhere(Connection& conn, const std::string& table, const std::string& column, std::int64_t id) {
    const std::vector<std::string> columns =
        conn.rows("SELECT name FROM pragma_table_info(?)", {table}, firstColumnText);
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += quotedName(columns[i]);
    }
    sql += " FROM " + quotedName(table) + " WHERE " + quotedName(column) + " = ?";
    return conn.rows(sql, {id}, [&columns](const Statement& statement) {
        Row row;
        for (std::size_t i = 0; i < columns.size(); ++i) row[columns[i]] = cellValue(statement, static_cast<int>(i));
        return row;
    });
}

// Clips and stacks move between projects by their own operations, so they
// are never part of a snapshot.
bool isLinkedToProject(Connection& conn, const std::string& table) {
    if (table == "clip" || table == "stack" || table == "project") return false;
    try {
        Statement statement = conn.prepare("SELECT \"table\", \"from\" FROM pragma_foreign_key_list(?)");
        statement.bind({table});
        while (statement.step())
            if (statement.text(0) == "project" && statement.text(1) == "project_id") return true;
    } catch (const SQLiteError&) {
        // A table whose keys cannot be read is taken as not belonging.
    }
    return false;
}

void insertOrReplace(Connection& conn, const std::string& table, const Row& row) {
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
    conn.run("INSERT OR REPLACE INTO " + quotedName(table) + " (" + names + ") VALUES (" + marks + ")", values);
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
    std::vector<Row> records = rowsWhere(*conn, "project", "id", project.raw);
    if (records.empty()) return std::nullopt;
    ProjectSnapshot snapshot;
    snapshot.record = std::move(records.front());

    // The tables are found in the schema, so a table a later migration links
    // to projects is captured without a change here.
    std::vector<std::string> tables =
        conn->rows("SELECT name FROM sqlite_master WHERE type = 'table'", {}, firstColumnText);
    std::erase_if(tables, [&](const std::string& table) { return !isLinkedToProject(*conn, table); });
    std::sort(tables.begin(), tables.end());
    for (const std::string& table : tables) {
        std::vector<Row> rows = rowsWhere(*conn, table, "project_id", project.raw);
        if (!rows.empty()) snapshot.rows.push_back(ProjectSnapshot::TableRows{table, std::move(rows)});
    }
    return snapshot;
}

void restore(StudioStore& store, const ProjectSnapshot& snapshot) {
    StudioStore::Guard conn = store.connection();
    // The project row goes first: every other row refers to it.
    store.transaction([&] {
        insertOrReplace(*conn, "project", snapshot.record);
        for (const auto& [table, rows] : snapshot.rows)
            for (const Row& row : rows) insertOrReplace(*conn, table, row);
    });
}

} // namespace tarnix
