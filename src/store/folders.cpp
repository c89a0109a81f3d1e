/*
 * Reads and writes the project_folder and project_package tables through the store's connection,
 * turning rows into domain values and back. A folder row is found by project and path: noteFolder
 * creates it, while setFollowing and markScanned only update, so they change nothing for a folder
 * that was never noted. Each function holds its connection guard until it returns, so the row
 * callbacks run under it too.
 */
#include "store/folders.h"

namespace tarnix {

std::vector<ProjectFolder> projectFolders(StudioStore& store, std::optional<ProjectID> project) {
    StudioStore::Guard conn = store.connection();
    // The condition and the bound values have to agree: with a project there is one placeholder
    // and one value, without it neither.
    const std::string sql =
        std::string("SELECT project_id, path, bookmark, following, scanned_at FROM project_folder") +
        (project ? " WHERE project_id = ?" : "") + " ORDER BY project_id, path";
    return conn->rows(sql, project ? std::vector<Value>{*project} : std::vector<Value>{}, [](const Statement& row) {
        ProjectFolder folder;
        folder.project = ProjectID(row.int64(0));
        folder.path = row.text(1);
        // A zero-length BLOB is an empty bookmark, not a missing one.
        if (!row.isNull(2)) folder.bookmark = row.bytes(2);
        folder.following = row.int64(3) != 0;
        // A NULL scanned_at leaves scannedAt at its default.
        if (auto scanned = row.optionalReal(4)) folder.scannedAt = Date{*scanned};
        return folder;
    });
}

void noteFolder(StudioStore& store, ProjectID project, const std::string& path, const std::optional<Bytes>& bookmark) {
    StudioStore::Guard conn = store.connection();
    // Noting a known folder again leaves its following and scanned_at columns alone. A NULL
    // bookmark in the new row keeps the stored one, so a bookmark can be replaced here but not
    // cleared.
    conn->run("INSERT INTO project_folder (project_id, path, bookmark) VALUES (?, ?, ?)\n"
              "ON CONFLICT (project_id, path) DO UPDATE SET bookmark = COALESCE(excluded.bookmark, bookmark)",
              {project, path, bookmark});
}

void setFollowing(StudioStore& store, ProjectID project, const std::string& path, bool following) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE project_folder SET following = ? WHERE project_id = ? AND path = ?", {following, project, path});
}

void markScanned(StudioStore& store, ProjectID project, const std::string& path, Date at) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE project_folder SET scanned_at = ? WHERE project_id = ? AND path = ?", {at, project, path});
}

std::vector<PackageRecord> packages(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    const char* sql = "SELECT project_id, path, role, publisher, machine, published_at, clips "
                      "FROM project_package ORDER BY project_id";
    return conn->rows(sql, {}, [](const Statement& row) {
        PackageRecord record;
        record.project = ProjectID(row.int64(0));
        record.path = row.text(1);
        // Text other than "published" reads as copied; an unknown role raises no error.
        record.role = row.text(2) == "published" ? PackageRecord::Role::published : PackageRecord::Role::copied;
        record.publisher = row.text(3);
        record.machine = row.text(4);
        record.publishedAt = Date{row.real(5)};
        record.clips = row.int64(6);
        return record;
    });
}

void setPackage(StudioStore& store, const PackageRecord& record) {
    StudioStore::Guard conn = store.connection();
    // REPLACE deletes a conflicting row and inserts a new one, so a column left out of this list
    // would fall back to its default instead of keeping its value.
    conn->run(
        "INSERT OR REPLACE INTO project_package (project_id, path, role, publisher, machine, published_at, clips) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {record.project, record.path, toText(record.role), record.publisher, record.machine, record.publishedAt,
         record.clips});
}

} // namespace tarnix
