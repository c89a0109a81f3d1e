#include "store/packages.h"

#include <algorithm>
#include <limits>
#include <set>

#include <sqlite3.h>
#include <unicode/utf8.h>

#include "domain/base/log.h"
#include "domain/base/text.h"
#include "domain/projects/package_error.h"
#include "store/internal/rows.h"
#include "store/internal/studio_migrations.h"
#include "store/projects.h"
#include "store/unsafe_package_error.h"
#include "store/vector_models.h"

namespace tarnix {

namespace {

// The tables a package carries, in the order both directions copy them: a
// referenced row always arrives before the rows that point at it. The
// publishing filter reads the studio attached as "src" with the project id
// bound to :p; the copying filter reads the package attached as "src".
struct PackageTable {
    const char* name;
    const char* publishFilter;
    const char* copyFilter;
    bool people;
};

constexpr const char* ofProjectClips = "clip_id IN (SELECT id FROM src.clip WHERE project_id = :p)";
constexpr const char* ofProjectShots =
    "shot_id IN (SELECT s.id FROM src.shot s JOIN src.clip c ON c.id = s.clip_id WHERE c.project_id = :p)";
constexpr const char* ofProject = "project_id = :p";
constexpr const char* ofCopiedClips = "clip_id IN (SELECT id FROM temp.package_clip)";
constexpr const char* ofCopiedShots =
    "shot_id IN (SELECT s.id FROM src.shot s WHERE s.clip_id IN (SELECT id FROM temp.package_clip))";
constexpr const char* everyRow = "1";

constexpr PackageTable packageTables[] = {
    {"clip", ofProject, "id IN (SELECT id FROM temp.package_clip)", false},
    {"frame", ofProjectClips, ofCopiedClips, false},
    {"frame_span", ofProjectClips, ofCopiedClips, false},
    {"shot", ofProjectClips, ofCopiedClips, false},
    {"shot_attr", ofProjectShots, ofCopiedShots, false},
    {"transcript", ofProjectClips, ofCopiedClips, false},
    {"transcript_word", ofProjectClips, ofCopiedClips, false},
    {"transcript_vec", ofProjectClips, ofCopiedClips, false},
    {"sound_event", ofProjectClips, ofCopiedClips, false},
    {"rerank_frame", ofProjectClips, ofCopiedClips, false},
    {"clip_label", ofProjectClips, ofCopiedClips, false},
    {"clip_tag", ofProjectClips, ofCopiedClips, false},
    {"clip_sync",
     "clip_id IN (SELECT id FROM src.clip WHERE project_id = :p) AND "
     "ref_clip_id IN (SELECT id FROM src.clip WHERE project_id = :p)",
     "clip_id IN (SELECT id FROM temp.package_clip) AND ref_clip_id IN (SELECT id FROM temp.package_clip)", false},
    {"label", ofProject, everyRow, false},
    {"label_pack", ofProject, everyRow, false},
    {"moment", ofProject, everyRow, false},
    {"stack", ofProject, everyRow, false},
    {"range", "stack_id IN (SELECT id FROM src.stack WHERE project_id = :p)", ofCopiedShots, false},
    {"annotation", ofProjectShots, ofCopiedShots, false},
    // A person whose key the studio already has is that person: the faces of
    // the copy go to the studio's own row (see copiedValue).
    {"person",
     "id IN (SELECT person_id FROM src.face f JOIN src.clip c ON c.id = f.clip_id WHERE c.project_id = :p "
     "UNION SELECT person_id FROM src.speaker_turn t JOIN src.clip c ON c.id = t.clip_id WHERE c.project_id = :p)",
     "key NOT IN (SELECT key FROM main.person)", true},
    {"face", ofProjectClips, ofCopiedClips, true},
    {"speaker_turn", ofProjectClips, ofCopiedClips, true},
};

// Rows a project already has of its own; copying into an existing project
// leaves them as they are.
bool ownedByProject(std::string_view table) {
    return table == "label" || table == "label_pack" || table == "moment" || table == "stack" || table == "range";
}

std::vector<const PackageTable*> tablesToCopy(bool withPeople) {
    std::vector<const PackageTable*> tables;
    for (const PackageTable& table : packageTables)
        if (withPeople || !table.people) tables.push_back(&table);
    return tables;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += ", ";
        text += part;
    }
    return text;
}

std::string withTrailingSlash(std::string path) {
    if (!path.ends_with('/')) path += '/';
    return path;
}

void detachQuietly(Connection& conn) {
    try {
        conn.exec("DETACH DATABASE src");
    } catch (const SQLiteError&) {
        // The operation's own result or error is what the caller needs.
    }
}

// The other database is attached as "src" for the length of one operation
// and detached on every path after it.
void withAttached(Connection& conn, const std::filesystem::path& file, const std::function<void()>& body) {
    conn.attachForReading(file, "src");
    try {
        body();
    } catch (...) {
        detachQuietly(conn);
        throw;
    }
    detachQuietly(conn);
}

// SQLite opens the database and its journal files itself, and opening a
// named pipe or a device waits for good, with the store's lock held. A file
// swapped in after this check needs someone racing the copy on purpose.
void requireRegularFiles(const std::filesystem::path& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code error;
        const std::filesystem::file_type type = std::filesystem::status(file.string() + suffix, error).type();
        if (type == std::filesystem::file_type::not_found) {
            if (*suffix == '\0') throw UnsafePackageError::vanished();
        } else if (type != std::filesystem::file_type::regular) {
            throw UnsafePackageError::unreadable();
        }
    }
}

// A package database comes from another person's drive. It is read on a
// connection of its own that can run nothing its schema asks for, and it
// must be a studio database of a version this program knows, pass the quick
// check and hold plain tables where the copy reads rows: a view, a virtual
// table or a generated column there could make reading it run code on the
// studio's connection.
void checkPackageFile(const std::filesystem::path& file) {
    requireRegularFiles(file);
    Connection conn(file.string(), Connection::Access::untrusted);
    const std::int32_t version = conn.userVersion();
    if (version < 1) throw UnsafePackageError::unreadable();
    if (version > static_cast<std::int32_t>(studioMigrations().size())) throw UnsafePackageError::newer();
    if (conn.value<std::string>("PRAGMA quick_check") != "ok") throw UnsafePackageError::unreadable();
    // A table an older version did not have passes here; the copy leaves it
    // out.
    Statement plain =
        conn.prepare("SELECT COALESCE((SELECT type FROM pragma_table_list(?1) WHERE schema = 'main'), "
                     "'table') = 'table' AND NOT EXISTS (SELECT 1 FROM pragma_table_xinfo(?1) WHERE hidden <> 0)");
    std::vector<std::string> read = {"project"};
    for (const PackageTable& table : packageTables) read.emplace_back(table.name);
    for (const std::string& name : read) {
        plain.bind({name});
        if (!plain.step() || plain.int64(0) == 0) throw UnsafePackageError::unreadable();
        plain.reset();
    }
}

// What a failed copy tells the user. A busy, full or exhausted studio is the
// studio's own state and keeps its error; whatever else goes wrong while the
// package is read is the package's: a file that stops answering (a pulled
// drive) or rows that break the studio's rules.
[[noreturn]] void refuseFor(const SQLiteError& error) {
    switch (error.code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
        throw error;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        throw UnsafePackageError::vanished();
    default:
        throw UnsafePackageError::unreadable();
    }
}

using Offsets = std::map<std::string, std::int64_t>;

// For every table keyed by an id, what copied rows add to their package ids
// so that the new ids lie above every id in use in either database.
Offsets idOffsets(StudioStore& store, Connection& conn, const std::vector<const PackageTable*>& tables) {
    Offsets offsets;
    for (const PackageTable* table : tables) {
        bool keyedById = false;
        for (const TableColumn& column : tableColumns(store, "main", table->name))
            keyedById = keyedById || (column.name == "id" && column.key);
        if (!keyedById) continue;
        std::int64_t offset = 0;
        for (const char* schema : {"main", "src"}) {
            if (tableColumns(store, schema, table->name).empty()) continue;
            const std::optional<std::int64_t> largest =
                conn.value<std::int64_t>("SELECT COALESCE(MAX(id), 0) FROM " + std::string(schema) + "." + table->name);
            if (largest) offset = std::max(offset, *largest);
        }
        offsets[table->name] = offset;
    }
    return offsets;
}

// How one studio column takes its value from a package row.
struct ColumnCopy {
    std::string value; // an SQL expression over the package row
    // Set when the value is a package id moved by this offset: the id must
    // be a whole number from 1 on, or the moved id could land on a row the
    // studio already has (0 plus 40 is the studio's clip 40).
    std::optional<std::int64_t> shift;
    bool link = false; // a link, which may be NULL; an id may not
};

ColumnCopy unmoved(std::string value) { return ColumnCopy{std::move(value), std::nullopt, false}; }

// Ids and links move by their table's offset, links to the project go to
// the target, links to what a package does not carry (rules, drives) are
// dropped, and clip paths are the ones already checked and made absolute.
ColumnCopy copiedValue(const std::string& table, const TableColumn& column, const std::string& referenced,
                       const Offsets& offsets, ProjectID target) {
    const std::string quoted = quotedName(column.name);
    const auto shifted = [&](const std::string& by, bool link) {
        return ColumnCopy{quoted + " + " + std::to_string(offsets.at(by)), offsets.at(by), link};
    };
    if (column.name == "id" && column.key && offsets.count(table) != 0) return shifted(table, false);
    if (referenced == "project") return unmoved(std::to_string(target.raw));
    if (referenced == "person" && offsets.count("person") != 0) {
        // A person whose key the studio already has was not copied: the row
        // goes to the studio's own person of that key.
        return unmoved("(SELECT m.id FROM main.person m JOIN src.person p ON p.key = m.key WHERE p.id = src." + table +
                       "." + quoted + ")");
    }
    if (offsets.count(referenced) != 0) return shifted(referenced, true);
    if (!referenced.empty()) return unmoved("NULL");
    if (table == "clip" && column.name == "path")
        return unmoved("(SELECT p.path FROM temp.package_clip p WHERE p.id = src.clip.id)");
    return unmoved(quoted);
}

// Refuses a package with a moved id or link outside 1 to the largest id
// that still fits once moved.
void requireMovableIds(Connection& conn, const std::string& table,
                       const std::vector<std::pair<std::string, ColumnCopy>>& columns) {
    std::string movable;
    for (const auto& [name, copy] : columns) {
        if (!copy.shift) continue;
        const std::string quoted = quotedName(name);
        const std::string inRange = "(typeof(" + quoted + ") = 'integer' AND " + quoted + " BETWEEN 1 AND " +
                                    std::to_string(std::numeric_limits<std::int64_t>::max() - *copy.shift) + ")";
        if (!movable.empty()) movable += " AND ";
        movable += copy.link ? "(" + quoted + " IS NULL OR " + inRange + ")" : inRange;
    }
    if (movable.empty()) return;
    if (conn.value<bool>("SELECT EXISTS (SELECT 1 FROM src." + table + " WHERE NOT (" + movable + "))").value_or(false))
        throw UnsafePackageError::unreadable();
}

bool isUTF8(std::string_view text) {
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// The refusal of a package for one of its clips, with the reason in the
// log: the sentence the user sees names no clip.
[[noreturn]] void refuseClip(std::int64_t clip, const char* why, const UnsafePackageError& refusal) {
    Logger("store").error(format("package refused: clip %lld %s", static_cast<long long>(clip), why));
    throw refusal;
}

// Where a package's clip (id, path, filename) lies once copied in: "./"
// paths are inside the package's folder, anything else must be absolute
// already. A path that is not UTF-8 text, or holds a NUL that would hide
// what follows from the file system, is refused; so is a ".." step, which
// could lead anywhere, and a path whose file is not the one the clip is
// shown as: Tarnix names every clip after its file, and a row that does not
// would show any file of this computer under a harmless name.
std::string absoluteClipPath(const Statement& row, const std::string& folder) {
    const std::int64_t clip = row.int64(0);
    if (row.storageClass(1) != Statement::StorageClass::text)
        refuseClip(clip, "has a path that is not text", UnsafePackageError::unreadable());
    const std::string path = row.text(1);
    if (path.find('\0') != std::string::npos || !isUTF8(path))
        refuseClip(clip, "has a path that is not UTF-8 text", UnsafePackageError::unreadable());
    if (!path.starts_with("./") && !path.starts_with('/'))
        refuseClip(clip, "has a path neither absolute nor inside the package's folder",
                   UnsafePackageError::clipOutsideFolder());
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            refuseClip(clip, "has a \"..\" step in its path", UnsafePackageError::clipOutsideFolder());
        start = end + 1;
    }
    if (row.storageClass(2) != Statement::StorageClass::text ||
        std::filesystem::path(path).filename().string() != row.text(2))
        refuseClip(clip, "is shown under another name than its file's", UnsafePackageError::unreadable());
    return path.starts_with("./") ? folder + path.substr(2) : path;
}

// A copied clip (every clip id above copiedAbove) whose timecode no reader
// takes, at a rate no camera writes, goes back to "never looked at": the
// rest of the package is sound, and indexing reads the footage itself.
void forgetUnreadableTimecodes(Connection& conn, std::int64_t copiedAbove) {
    const auto unreadable = conn.rows("SELECT id, tc_start_frames, tc_rate_num, tc_rate_den, tc_drop FROM main.clip\n"
                                      "WHERE id > ? AND tc_rate_num <> 0",
                                      {copiedAbove}, [](const Statement& row) {
                                          return std::pair{row.int64(0), !timecodeFromRow(row, 1)};
                                      });
    for (const auto& [id, forget] : unreadable)
        if (forget)
            conn.run("UPDATE main.clip SET tc_start_frames = NULL, tc_rate_num = NULL, tc_rate_den = NULL, "
                     "tc_drop = NULL WHERE id = ?",
                     {id});
}

// The project the rows go to: the given one, or a new one named and tagged
// as the package's project.
ProjectID targetProject(Connection& conn, ProjectID project, bool asNewProject) {
    Statement source = conn.prepare("SELECT id, name, tags FROM src.project ORDER BY id LIMIT 1");
    source.bind({});
    if (!source.step()) throw PackageError::empty();
    if (!asNewProject) return project;
    conn.run("INSERT INTO project (name, tags, in_search, created_at) VALUES (?, ?, 0, ?)",
             {source.text(1), source.text(2), Date::now()});
    return ProjectID(conn.lastInsertRowId());
}

// The copy of one table: its studio columns, each with its value from the
// package row.
struct TableCopy {
    std::string name;
    const char* filter;
    std::vector<std::pair<std::string, ColumnCopy>> columns;
};

// Every statement is planned, and every moved id checked, before a row is
// read for copying.
std::vector<TableCopy> planCopies(StudioStore& store, Connection& conn, const std::vector<const PackageTable*>& tables,
                                  const Offsets& offsets, bool asNewProject, ProjectID target) {
    std::vector<TableCopy> plan;
    for (const PackageTable* table : tables) {
        const std::string name = table->name;
        if (!asNewProject && ownedByProject(name)) continue;
        std::set<std::string> packageColumns;
        for (const TableColumn& column : tableColumns(store, "src", name)) packageColumns.insert(column.name);
        // A table or column an older version did not have is left to the
        // studio's defaults.
        if (packageColumns.empty()) continue;
        const std::map<std::string, std::string> references = foreignKeys(store, name);
        TableCopy planned{name, table->copyFilter, {}};
        for (const TableColumn& column : tableColumns(store, "main", name)) {
            if (packageColumns.count(column.name) == 0) continue;
            const auto reference = references.find(column.name);
            const std::string referenced = reference == references.end() ? "" : reference->second;
            planned.columns.emplace_back(column.name, copiedValue(name, column, referenced, offsets, target));
        }
        requireMovableIds(conn, name, planned.columns);
        plan.push_back(std::move(planned));
    }
    return plan;
}

// The package's clips to copy, by package id with their absolute paths;
// `skipped` counts those left out.
std::vector<std::pair<std::int64_t, std::string>> clipsToCopy(Connection& conn, ProjectID target,
                                                              const std::string& folder, std::int64_t& skipped) {
    std::set<std::string> present;
    for (std::string& path : conn.rows("SELECT path FROM main.clip WHERE project_id = ?", {target},
                                       [](const Statement& row) { return row.text(0); }))
        present.insert(std::move(path));
    std::vector<std::pair<std::int64_t, std::string>> toCopy;
    std::int64_t packageClips = 0;
    Statement clips = conn.prepare("SELECT id, path, filename FROM src.clip ORDER BY id");
    clips.bind({});
    while (clips.step()) {
        ++packageClips;
        std::string path = absoluteClipPath(clips, folder);
        // Two package clips that land on one path would break the
        // project's unique paths, and the second one's rows would point
        // at a clip that was never copied.
        if (present.insert(path).second) toCopy.emplace_back(clips.int64(0), std::move(path));
    }
    skipped = packageClips - static_cast<std::int64_t>(toCopy.size());
    return toCopy;
}

// The clips to copy, where the planned statements find them.
void stageClips(Connection& conn, const std::vector<std::pair<std::int64_t, std::string>>& toCopy) {
    conn.exec("CREATE TEMP TABLE IF NOT EXISTS package_clip (id INTEGER PRIMARY KEY, path TEXT NOT NULL)");
    conn.exec("DELETE FROM temp.package_clip");
    Statement insert = conn.prepare("INSERT INTO temp.package_clip (id, path) VALUES (?, ?)");
    for (const auto& [id, path] : toCopy) insert.run({id, path});
}

// Plain inserts: a row that collides with one the studio has means the
// package's ids or rows are not what Tarnix writes, and the whole copy goes.
void copyRows(Connection& conn, const std::vector<TableCopy>& plan, const Offsets& offsets) {
    for (const TableCopy& table : plan) {
        std::vector<std::string> columns, values;
        for (const auto& [name, column] : table.columns) {
            columns.push_back(quotedName(name));
            values.push_back(column.value);
        }
        conn.run("INSERT INTO main." + table.name + " (" + joined(columns) + ") SELECT " + joined(values) +
                 " FROM src." + table.name + " WHERE " + table.filter);
    }
    if (offsets.count("shot") != 0)
        conn.run("INSERT INTO shot_text_fts(rowid, text) SELECT shot_id + ?, text FROM src.shot_attr\n"
                 "WHERE key = 'text' AND text IS NOT NULL AND shot_id IN (SELECT s.id FROM src.shot s WHERE "
                 "s.clip_id IN (SELECT id FROM temp.package_clip))",
                 {offsets.at("shot")});
}

// The body of copyPackage, inside its transaction with the package
// attached.
PackageCopy copyAttached(StudioStore& store, Connection& conn, ProjectID project, bool asNewProject,
                         const std::string& folder, bool withPeople) {
    PackageCopy copy;
    copy.project = targetProject(conn, project, asNewProject);
    const std::vector<const PackageTable*> tables = tablesToCopy(withPeople);
    const Offsets offsets = idOffsets(store, conn, tables);
    const std::vector<TableCopy> plan = planCopies(store, conn, tables, offsets, asNewProject, copy.project);
    std::vector<std::pair<std::int64_t, std::string>> toCopy = clipsToCopy(conn, copy.project, folder, copy.skipped);
    stageClips(conn, toCopy);
    copyRows(conn, plan, offsets);

    const std::int64_t clipOffset = offsets.count("clip") != 0 ? offsets.at("clip") : 0;
    forgetUnreadableTimecodes(conn, clipOffset);
    for (auto& [id, path] : toCopy)
        copy.clips.push_back(PackageCopy::CopiedClip{ClipID(id), ClipID(id + clipOffset), std::move(path)});
    return copy;
}

} // namespace

std::vector<TableColumn> tableColumns(StudioStore& store, const std::string& schema, const std::string& table) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT name, pk FROM pragma_table_info(?, ?)", {table, schema}, [](const Statement& row) {
        return TableColumn{row.text(0), row.int64(1) == 1};
    });
}

std::map<std::string, std::string> foreignKeys(StudioStore& store, const std::string& table) {
    StudioStore::Guard conn = store.connection();
    Statement statement = conn->prepare("SELECT \"from\", \"table\" FROM pragma_foreign_key_list(?, 'main')");
    statement.bind({table});
    std::map<std::string, std::string> references;
    while (statement.step()) references[statement.text(0)] = statement.text(1);
    return references;
}

std::int64_t fill(StudioStore& store, const std::filesystem::path& studio, ProjectID project, const std::string& folder,
                  bool withPeople) {
    StudioStore::Guard conn = store.connection();
    std::set<std::string> prefixes = {withTrailingSlash(folder)};
    std::error_code unresolved;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, unresolved);
    if (!unresolved) prefixes.insert(withTrailingSlash(resolved.string()));

    std::int64_t clips = 0;
    withAttached(*conn, studio, [&] {
        store.transaction([&] {
            // Copied clip rows still point at drives and rules of the studio
            // until they are cleared below; the links are checked at COMMIT.
            conn->exec("PRAGMA defer_foreign_keys = ON");
            conn->exec("DELETE FROM project");
            conn->run("INSERT INTO project SELECT * FROM src.project WHERE id = ?", {project});
            conn->exec("UPDATE project SET in_search = 1, opened_at = NULL");
            conn->exec("DELETE FROM vector_model");
            conn->exec("INSERT INTO vector_model SELECT * FROM src.vector_model");
            for (const PackageTable* table : tablesToCopy(withPeople)) {
                std::vector<std::string> names;
                for (const TableColumn& column : tableColumns(store, "main", table->name))
                    names.push_back(quotedName(column.name));
                const std::string columns = joined(names);
                conn->run(std::string("INSERT INTO ") + table->name + " (" + columns + ") SELECT " + columns +
                              " FROM src." + table->name + " WHERE " + table->publishFilter,
                          {project});
            }
            conn->exec("INSERT INTO shot_text_fts(rowid, text) SELECT shot_id, text FROM shot_attr "
                       "WHERE key = 'text' AND text IS NOT NULL");
            // Byte-exact prefixes: paths on Linux are case-sensitive, and "_"
            // or "%" in a folder name match only themselves.
            for (const std::string& prefix : prefixes)
                conn->run("UPDATE clip SET path = './' || substr(path, length(?1) + 1)\n"
                          " WHERE substr(path, 1, length(?1)) = ?1",
                          {prefix});
            conn->exec(
                "UPDATE clip SET bookmark = NULL, volume_id = NULL, indexer = NULL, indexer_pid = NULL, heartbeat = 0, "
                "camera_rule = NULL, exclude_rule = NULL, weight_rule = NULL");
            conn->exec("UPDATE clip_label SET rule_id = NULL");
            conn->exec("UPDATE clip_tag SET rule_id = NULL");
            if (!withPeople) conn->exec("UPDATE clip SET face_state = 'pending', speaker_state = 'pending'");
        });
        clips = conn->value<std::int64_t>("SELECT COUNT(*) FROM clip").value_or(0);
    });
    return clips;
}

std::optional<PackageProject> packageProject(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    const std::vector<Project> held = projects(store);
    if (held.empty()) return std::nullopt;
    return PackageProject{held.front(), vectorModel(store, VectorFamily::frame)};
}

std::optional<PackageProject> packageProject(const std::filesystem::path& copy) {
    try {
        checkPackageFile(copy);
        StudioStore packaged(copy);
        return packageProject(packaged);
    } catch (const SQLiteError& error) {
        refuseFor(error);
    }
}

PackageCopy copyPackage(StudioStore& store, const std::filesystem::path& package, ProjectID project, bool asNewProject,
                        std::string folder, bool withPeople) {
    StudioStore::Guard conn = store.connection();
    // Copying into a project the studio does not hold is the caller's
    // mistake, not the package's.
    if (!asNewProject &&
        !conn->value<bool>("SELECT EXISTS (SELECT 1 FROM project WHERE id = ?)", {project}).value_or(false))
        throw SQLiteError(SQLITE_CONSTRAINT, "FOREIGN KEY constraint failed");
    folder = withTrailingSlash(folder);
    PackageCopy copy;
    try {
        checkPackageFile(package);
        withAttached(*conn, package, [&] {
            store.transaction([&] { copy = copyAttached(store, *conn, project, asNewProject, folder, withPeople); });
        });
    } catch (const SQLiteError& error) {
        refuseFor(error);
    }
    return copy;
}

} // namespace tarnix
