/*
 * Keeps unfinished imports in the database, each as an arrival row with the files its walks have
 * found in arrival_file. keepArrivingImport makes the row and gives the id that the later calls
 * need; noteArrivalWalk then adds files and updates the project until forgetArrivingImport removes
 * the row. Path lists are bound as one JSON text, and given paths are stored hex-encoded and
 * decoded when read.
 */
#include "store/arrivals.h"

#include "store/json_list.h"

namespace tarnix {

namespace {

void addWalked(Connection& conn, std::int64_t id, const std::vector<std::string>& walked) {
    if (walked.empty()) return;
    // OR IGNORE skips a row that would break a uniqueness rule in place of failing the whole
    // insert, so a later walk can pass its full list, known files included.
    conn.run("INSERT OR IGNORE INTO arrival_file (arrival_id, path) SELECT ?, * FROM (" + jsonTextValues + ")",
             {id, jsonTextList(walked)});
}

} // namespace

std::int64_t keepArrivingImport(StudioStore& store, const std::vector<std::string>& urls,
                                std::optional<ProjectID> project, const std::optional<std::string>& name,
                                const std::vector<std::string>& walked) {
    StudioStore::Guard conn = store.connection();
    std::int64_t id = 0;
    // The import and its first files are written together, so a failure part way does not leave an
    // import without its files.
    store.transaction([&] {
        conn->run("INSERT INTO arrival (project_id, name, urls) VALUES (?, ?, ?)", {project, name, jsonTextList(urls)});
        // The id is read before addWalked, whose own inserts would change what lastInsertRowId
        // answers.
        id = conn->lastInsertRowId();
        addWalked(*conn, id, walked);
    });
    return id;
}

void noteArrivalWalk(StudioStore& store, std::int64_t id, std::optional<ProjectID> project,
                     const std::vector<std::string>& walked) {
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        // The project is overwritten each time, so passing none clears one that was set before.
        conn->run("UPDATE arrival SET project_id = ? WHERE id = ?", {project, id});
        addWalked(*conn, id, walked);
    });
}

std::unordered_set<std::string> arrivalWalked(StudioStore& store, std::int64_t id) {
    StudioStore::Guard conn = store.connection();
    // A set suits asking whether a path was already found; the order of the walks is not kept.
    std::unordered_set<std::string> walked;
    for (std::string& path : conn->rows("SELECT path FROM arrival_file WHERE arrival_id = ?", {id},
                                        [](const Statement& row) { return row.text(0); }))
        walked.insert(std::move(path));
    return walked;
}

std::vector<ArrivingImport> arrivingImports(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::vector<ArrivingImport> imports =
        conn->rows("SELECT id, project_id, name FROM arrival ORDER BY id", {}, [](const Statement& row) {
            ArrivingImport kept;
            kept.id = row.int64(0);
            // A NULL project_id leaves the project empty, which is kept apart from any real id.
            if (const std::optional<std::int64_t> project = row.optionalInt64(1)) kept.project = ProjectID(*project);
            kept.name = row.optionalText(2);
            return kept;
        });
    // The urls are read in a second query per import, once the first list is complete. Each array
    // element is hex, so 2F61 becomes the bytes of "/a" and the cast makes them text. Sorting by
    // j.key, the array index, restores the order in which the paths were given.
    for (ArrivingImport& kept : imports)
        kept.urls = conn->rows("SELECT CAST(unhex(j.value) AS TEXT) FROM arrival, json_each(arrival.urls) AS j "
                               "WHERE arrival.id = ? ORDER BY j.key",
                               {kept.id}, [](const Statement& row) { return row.text(0); });
    return imports;
}

void forgetArrivingImport(StudioStore& store, std::int64_t id) {
    StudioStore::Guard conn = store.connection();
    // An id with no row deletes nothing, so forgetting an import twice ends the same as once.
    conn->run("DELETE FROM arrival WHERE id = ?", {id});
}

} // namespace tarnix
