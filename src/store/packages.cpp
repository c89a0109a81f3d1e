#include "store/packages.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "domain/base/json.h"
#include "domain/package_error.h"
#include "store/json_list.h"
#include "store/unsafe_package_error.h"
#include "store/projects.h"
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
    {"person",
     "id IN (SELECT person_id FROM src.face f JOIN src.clip c ON c.id = f.clip_id WHERE c.project_id = :p "
     "UNION SELECT person_id FROM src.speaker_turn t JOIN src.clip c ON c.id = t.clip_id WHERE c.project_id = :p)",
     everyRow, true},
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

std::string quotedName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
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
    conn.run("ATTACH DATABASE ? AS src", {file.string()});
    try {
        body();
    } catch (...) {
        detachQuietly(conn);
        throw;
    }
    detachQuietly(conn);
}

// A package database comes from another person's drive. It is read on a
// connection of its own that can run nothing its schema asks for, and it
// must pass the quick check and hold plain tables where the copy reads
// rows: a view, a virtual table or a generated column there could make
// reading it run code on the studio's connection.
void checkPackageFile(const std::filesystem::path& file) {
    try {
        Connection conn(file.string(), Connection::Access::untrusted);
        {
            Statement check = conn.prepare("PRAGMA quick_check");
            check.bind({});
            if (!check.step() || check.text(0) != "ok") throw UnsafePackageError::unreadable();
        }
        // A missing table passes here and fails the copy as any SQL error.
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
    } catch (const SQLiteError& error) {
        if (error.code() == SQLITE_CORRUPT || error.code() == SQLITE_NOTADB) throw UnsafePackageError::unreadable();
        throw;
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
        for (const char* schema : {"main.", "src."}) {
            const std::vector<std::int64_t> largest =
                conn.firstColumnInts(std::string("SELECT COALESCE(MAX(id), 0) FROM ") + schema + table->name);
            if (!largest.empty()) offset = std::max(offset, largest.front());
        }
        offsets[table->name] = offset;
    }
    return offsets;
}

// The expression that gives a studio column its value from a package row:
// ids and links move by their table's offset, links to the project go to
// the target, links to what a package does not carry (rules, drives) are
// dropped, and "./" paths land in the package's folder.
std::string copiedValue(const std::string& table, const TableColumn& column, bool inPackage,
                        const std::string& referenced, const Offsets& offsets, ProjectID target,
                        const std::string& folder, std::vector<Value>& parameters) {
    const std::string quoted = quotedName(column.name);
    const auto shifted = [&](const std::string& by) { return quoted + " + " + std::to_string(offsets.at(by)); };
    if (!inPackage) return "NULL";
    if (column.name == "id" && column.key && offsets.count(table) != 0) return shifted(table);
    if (referenced == "project") return std::to_string(target.raw);
    if (referenced == "person" && offsets.count("person") != 0) {
        // A person whose key the studio already has was not copied: the row
        // goes to the studio's own person of that key.
        return "(SELECT m.id FROM main.person m JOIN src.person p ON p.key = m.key WHERE p.id = src." + table + "." +
               quoted + ")";
    }
    if (offsets.count(referenced) != 0) return shifted(referenced);
    if (!referenced.empty()) {
        const bool kept =
            referenced == "transcript" || referenced == "shot" || referenced == "clip" || referenced == "stack";
        return kept ? quoted + " + 0" : "NULL";
    }
    if (table == "clip" && column.name == "path") {
        parameters.emplace_back(folder);
        return "CASE WHEN substr(path, 1, 2) = './' THEN ? || substr(path, 3) ELSE path END";
    }
    return quoted;
}

// Where a package's clip lies once copied in: "./" paths are inside the
// package's folder, anything else must be absolute already. A ".." step
// could lead anywhere, so a package holding one is refused whole.
std::string absoluteClipPath(const std::string& path, const std::string& folder) {
    if (!path.starts_with("./") && !path.starts_with('/')) throw UnsafePackageError::clipOutsideFolder();
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) throw UnsafePackageError::clipOutsideFolder();
        start = end + 1;
    }
    return path.starts_with("./") ? folder + path.substr(2) : path;
}

} // namespace

std::vector<TableColumn> tableColumns(StudioStore& store, const std::string& schema, const std::string& table) {
    StudioStore::Guard conn = store.connection();
    // Callers pass "main" or "src", never outside text.
    Statement statement = conn->prepare("SELECT name, pk FROM " + schema + ".pragma_table_info(?)");
    statement.bind({table});
    std::vector<TableColumn> columns;
    while (statement.step()) columns.push_back(TableColumn{statement.text(0), statement.int64(1) == 1});
    return columns;
}

std::map<std::string, std::string> foreignKeys(StudioStore& store, const std::string& table) {
    StudioStore::Guard conn = store.connection();
    Statement statement = conn->prepare("SELECT \"from\", \"table\" FROM pragma_foreign_key_list(?)");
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
        const std::vector<std::int64_t> count = conn->firstColumnInts("SELECT COUNT(*) FROM clip");
        clips = count.empty() ? 0 : count.front();
    });
    return clips;
}

std::optional<PackageProject> packageProject(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    const std::vector<Project> held = projects(store);
    if (held.empty()) return std::nullopt;
    return PackageProject{held.front(), vectorModel(store, VectorFamily::frame)};
}

PackageCopy copyPackage(StudioStore& store, const std::filesystem::path& package, ProjectID project,
                                                  bool asNewProject, std::string folder, bool withPeople) {
    StudioStore::Guard conn = store.connection();
    checkPackageFile(package);
    folder = withTrailingSlash(folder);
    PackageCopy copy;
    withAttached(*conn, package, [&] {
        store.transaction([&] {
            {
                Statement source = conn->prepare("SELECT id, name, tags FROM src.project ORDER BY id LIMIT 1");
                source.bind({});
                if (!source.step()) throw PackageError::empty();
                copy.project = project;
                if (asNewProject) {
                    conn->run("INSERT INTO project (name, tags, in_search, created_at) VALUES (?, ?, 0, ?)",
                              {source.text(1), source.text(2), Date::now()});
                    copy.project = ProjectID(conn->lastInsertRowId());
                }
            }

            std::set<std::string> present;
            {
                Statement paths = conn->prepare("SELECT path FROM main.clip WHERE project_id = ?");
                paths.bind({copy.project});
                while (paths.step()) present.insert(paths.text(0));
            }
            std::vector<std::pair<std::int64_t, std::string>> toCopy;
            std::int64_t packageClips = 0;
            {
                Statement clips = conn->prepare("SELECT id, path FROM src.clip ORDER BY id");
                clips.bind({});
                while (clips.step()) {
                    ++packageClips;
                    std::string path = absoluteClipPath(clips.text(1), folder);
                    // Two package clips that land on one path would break the
                    // project's unique paths, and the second one's rows would
                    // point at a clip that was never copied.
                    if (present.insert(path).second) toCopy.emplace_back(clips.int64(0), std::move(path));
                }
            }
            copy.skipped = packageClips - static_cast<std::int64_t>(toCopy.size());

            std::vector<std::int64_t> ids;
            for (const auto& [id, path] : toCopy) ids.push_back(id);
            conn->exec("CREATE TEMP TABLE IF NOT EXISTS package_clip (id INTEGER PRIMARY KEY)");
            conn->exec("DELETE FROM temp.package_clip");
            conn->run("INSERT INTO temp.package_clip (id) SELECT value FROM json_each(?)", {jsonList(ids)});

            const std::vector<const PackageTable*> tables = tablesToCopy(withPeople);
            const Offsets offsets = idOffsets(store, *conn, tables);
            for (const PackageTable* table : tables) {
                const std::string name = table->name;
                if (!asNewProject && ownedByProject(name)) continue;
                std::set<std::string> packageColumns;
                for (const TableColumn& column : tableColumns(store, "src", name)) packageColumns.insert(column.name);
                const std::map<std::string, std::string> references = foreignKeys(store, name);
                std::vector<std::string> columns, values;
                std::vector<Value> parameters;
                for (const TableColumn& column : tableColumns(store, "main", name)) {
                    const auto reference = references.find(column.name);
                    columns.push_back(quotedName(column.name));
                    values.push_back(copiedValue(name, column, packageColumns.count(column.name) != 0,
                                                 reference == references.end() ? "" : reference->second, offsets,
                                                 copy.project, folder, parameters));
                }
                conn->run("INSERT OR IGNORE INTO main." + name + " (" + joined(columns) + ") SELECT " + joined(values) +
                              " FROM src." + name + " WHERE " + table->copyFilter,
                          parameters);
            }

            if (offsets.count("shot") != 0)
                conn->run("INSERT INTO shot_text_fts(rowid, text) SELECT shot_id + ?, text FROM src.shot_attr\n"
                          "WHERE key = 'text' AND text IS NOT NULL AND shot_id IN (SELECT s.id FROM src.shot s WHERE "
                          "s.clip_id IN (SELECT id FROM temp.package_clip))",
                          {offsets.at("shot")});

            const std::int64_t clipOffset = offsets.count("clip") != 0 ? offsets.at("clip") : 0;
            for (auto& [id, path] : toCopy)
                copy.clips.push_back(PackageCopy::CopiedClip{ClipID(id), ClipID(id + clipOffset), std::move(path)});
        });
    });
    return copy;
}

} // namespace tarnix
