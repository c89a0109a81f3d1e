/*
 * Counts what a studio holds, copies its database, and checks a copy. contentCounts works on the
 * open store, whereas checkpoint, clipCount and verify take a path and open a connection that
 * closes when they return.
 */
#include "store/files.h"

#include "store/internal/database_copy.h"
#include "store/studio_move_error.h"

namespace tarnix {

ContentCounts contentCounts(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    ContentCounts counts;
    counts.projects = conn->value<std::int64_t>("SELECT COUNT(*) FROM project").value_or(0);
    counts.clips = conn->value<std::int64_t>("SELECT COUNT(*) FROM clip").value_or(0);
    counts.shots = conn->value<std::int64_t>("SELECT COUNT(*) FROM shot").value_or(0);
    counts.words = conn->value<std::int64_t>("SELECT COUNT(*) FROM transcript_word").value_or(0);
    counts.notes = conn->value<std::int64_t>("SELECT COUNT(*) FROM annotation").value_or(0);
    counts.stacks = conn->value<std::int64_t>("SELECT COUNT(*) FROM stack").value_or(0);
    counts.people = conn->value<std::int64_t>("SELECT COUNT(*) FROM person").value_or(0);
    counts.faces = conn->value<std::int64_t>("SELECT COUNT(*) FROM face").value_or(0);
    // SUM over no rows is NULL, so COALESCE turns an empty studio into 0 bytes.
    counts.footageBytes = conn->value<std::int64_t>("SELECT COALESCE(SUM(bytes), 0) FROM clip").value_or(0);
    return counts;
}

// Passes the location of the database rather than a guarded connection, so the store's own
// connection is not held during a long copy.
void backUp(StudioStore& store, const std::filesystem::path& destination, const std::function<bool()>& goOn) {
    copyDatabase(store.url(), destination, goOn);
}

bool checkpoint(const std::filesystem::path& file) {
    Connection conn(file.string());
    // Asks SQLite to move the write-ahead log into the database file and cut the log to zero
    // length.
    conn.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return true;
}

std::int64_t clipCount(const std::filesystem::path& file) {
    Connection conn(file.string());
    return conn.value<std::int64_t>("SELECT COUNT(*) FROM clip").value_or(0);
}

void verify(const std::filesystem::path& file, std::optional<std::int64_t> clips) {
    Connection conn(file.string());
    // A sound database answers with the single row "ok"; otherwise the first row describes a
    // problem and goes into the error. No row at all reads as empty and counts as damage.
    const std::string firstLine =
        conn.row("PRAGMA quick_check", {}, [](const Statement& row) { return row.text(0); }).value_or("");
    if (firstLine != "ok") throw StudioMoveError::damaged(firstLine);
    // Without an expected count, only the structure is checked. With 120 expected, both 118 and
    // 121 clips throw.
    if (!clips) return;
    const std::int64_t found = conn.value<std::int64_t>("SELECT COUNT(*) FROM clip").value_or(0);
    if (found != *clips) throw StudioMoveError::incomplete(*clips, found);
}

} // namespace tarnix
