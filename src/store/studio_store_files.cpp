/*
 * Counts the rows in the open studio database, writes a backup copy of it, and checks database
 * files given by path. contentCounts and backUp work on the open store and hold mutex_;
 * checkpoint, clipCount and verify use no member and open a connection of their own to the file.
 * verify reports a bad file by throwing, and compares the clip count only when the caller passes
 * one.
 */
#include <system_error>

#include "store/studio_move_error.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

std::int64_t firstCount(Connection& conn, const std::string& sql) {
    const std::vector<std::int64_t> count = conn.firstColumnInts(sql);
    return count.empty() ? 0 : count.front();
}

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

StudioStore::ContentCounts StudioStore::contentCounts() {
    Lock lock(mutex_);
    ContentCounts counts;
    counts.projects = firstCount(conn_, "SELECT COUNT(*) FROM project");
    counts.clips = firstCount(conn_, "SELECT COUNT(*) FROM clip");
    counts.shots = firstCount(conn_, "SELECT COUNT(*) FROM shot");
    counts.words = firstCount(conn_, "SELECT COUNT(*) FROM transcript_word");
    counts.notes = firstCount(conn_, "SELECT COUNT(*) FROM annotation");
    counts.stacks = firstCount(conn_, "SELECT COUNT(*) FROM stack");
    counts.people = firstCount(conn_, "SELECT COUNT(*) FROM person");
    counts.faces = firstCount(conn_, "SELECT COUNT(*) FROM face");
    // SUM over no rows is NULL, so COALESCE turns a studio without clips into 0 bytes.
    counts.footageBytes = firstCount(conn_, "SELECT COALESCE(SUM(bytes), 0) FROM clip");
    return counts;
}

void StudioStore::backUp(const std::filesystem::path& destination) {
    Lock lock(mutex_);
    std::filesystem::path partial = destination;
    // += extends the file name itself: "studio.db" becomes "studio.db.partial" in the same
    // directory, so the later rename stays on one file system.
    partial += ".partial";
    if (destination.has_parent_path()) std::filesystem::create_directories(destination.parent_path());
    // VACUUM INTO refuses a target file that already has content, such as one left by an
    // interrupted run.
    removeQuietly(partial);
    try {
        // A second connection reads one committed snapshot while other
        // processes go on writing; the path is bound, never spliced into SQL.
        Connection copy(url_.string());
        Statement vacuum = copy.prepare("VACUUM INTO ?");
        vacuum.bind({partial.string()});
        while (vacuum.step()) {
        }
        // The old backup goes only after the new copy is complete, so a failed VACUUM leaves it in
        // place.
        removeQuietly(destination);
        std::filesystem::rename(partial, destination);
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
}

bool StudioStore::checkpoint(const std::filesystem::path& file) {
    Connection conn(file.string());
    conn.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return true;
}

std::int64_t StudioStore::clipCount(const std::filesystem::path& file) {
    Connection conn(file.string());
    return firstCount(conn, "SELECT COUNT(*) FROM clip");
}

void StudioStore::verify(const std::filesystem::path& file, std::optional<std::int64_t> clips) {
    Connection conn(file.string());
    std::string firstLine;
    {
        // quick_check answers with the single row "ok" for a sound file and otherwise with its
        // findings. No row at all leaves firstLine empty, which also counts as damaged.
        Statement check = conn.prepare("PRAGMA quick_check");
        check.bind({});
        if (check.step()) firstLine = check.text(0);
    }
    if (firstLine != "ok") throw StudioMoveError::damaged(firstLine);
    if (!clips) return;
    const std::int64_t found = firstCount(conn, "SELECT COUNT(*) FROM clip");
    if (found != *clips) throw StudioMoveError::incomplete(*clips, found);
}

} // namespace tarnix
