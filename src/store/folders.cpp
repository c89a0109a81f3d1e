#include "store/folders.h"

namespace tarnix {

std::vector<ProjectFolder> projectFolders(StudioStore& store, std::optional<ProjectID> project) {
    StudioStore::Guard conn = store.connection();
    Statement statement =
        conn->prepare(std::string("SELECT project_id, path, bookmark, following, scanned_at FROM project_folder") +
                      (project ? " WHERE project_id = ?" : "") + " ORDER BY project_id, path");
    statement.bind(project ? std::vector<Value>{*project} : std::vector<Value>{});
    std::vector<ProjectFolder> folders;
    while (statement.step()) {
        ProjectFolder folder;
        folder.project = ProjectID(statement.int64(0));
        folder.path = statement.text(1);
        // A zero-length BLOB is an empty bookmark, not a missing one.
        if (!statement.isNull(2)) folder.bookmark = statement.bytes(2);
        folder.following = statement.int64(3) != 0;
        if (auto scanned = statement.optionalReal(4)) folder.scannedAt = Date{*scanned};
        folders.push_back(std::move(folder));
    }
    return folders;
}

void noteFolder(StudioStore& store, ProjectID project, const std::string& path, const std::optional<Bytes>& bookmark) {
    StudioStore::Guard conn = store.connection();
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
    Statement statement = conn->prepare("SELECT project_id, path, role, publisher, machine, published_at, clips "
                                        "FROM project_package ORDER BY project_id");
    statement.bind({});
    std::vector<PackageRecord> records;
    while (statement.step()) {
        PackageRecord record;
        record.project = ProjectID(statement.int64(0));
        record.path = statement.text(1);
        record.role = statement.text(2) == "published" ? PackageRecord::Role::published : PackageRecord::Role::copied;
        record.publisher = statement.text(3);
        record.machine = statement.text(4);
        record.publishedAt = Date{statement.real(5)};
        record.clips = statement.int64(6);
        records.push_back(std::move(record));
    }
    return records;
}

void setPackage(StudioStore& store, const PackageRecord& record) {
    StudioStore::Guard conn = store.connection();
    conn->run(
        "INSERT OR REPLACE INTO project_package (project_id, path, role, publisher, machine, published_at, clips) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {record.project, record.path, toText(record.role), record.publisher, record.machine, record.publishedAt,
         record.clips});
}

} // namespace tarnix
