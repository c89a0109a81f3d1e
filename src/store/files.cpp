#include "store/files.h"

#include "store/internal/database_copy.h"
#include "store/studio_move_error.h"

namespace tarnix {

namespace {

std::int64_t firstCount(Connection& conn, const std::string& sql) {
    const std::vector<std::int64_t> count = conn.firstColumnInts(sql);
    return count.empty() ? 0 : count.front();
}

} // namespace

ContentCounts contentCounts(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    ContentCounts counts;
    counts.projects = firstCount(*conn, "SELECT COUNT(*) FROM project");
    counts.clips = firstCount(*conn, "SELECT COUNT(*) FROM clip");
    counts.shots = firstCount(*conn, "SELECT COUNT(*) FROM shot");
    counts.words = firstCount(*conn, "SELECT COUNT(*) FROM transcript_word");
    counts.notes = firstCount(*conn, "SELECT COUNT(*) FROM annotation");
    counts.stacks = firstCount(*conn, "SELECT COUNT(*) FROM stack");
    counts.people = firstCount(*conn, "SELECT COUNT(*) FROM person");
    counts.faces = firstCount(*conn, "SELECT COUNT(*) FROM face");
    counts.footageBytes = firstCount(*conn, "SELECT COALESCE(SUM(bytes), 0) FROM clip");
    return counts;
}

void backUp(StudioStore& store, const std::filesystem::path& destination) { copyDatabase(store.url(), destination); }

bool checkpoint(const std::filesystem::path& file) {
    Connection conn(file.string());
    conn.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return true;
}

std::int64_t clipCount(const std::filesystem::path& file) {
    Connection conn(file.string());
    return firstCount(conn, "SELECT COUNT(*) FROM clip");
}

void verify(const std::filesystem::path& file, std::optional<std::int64_t> clips) {
    Connection conn(file.string());
    std::string firstLine;
    {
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
