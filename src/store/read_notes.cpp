/*
 * Records which reads are under way and how earlier reads of a file ended. A row in read_note
 * lasts from noteRead to endRead; if its process dies in between, it stays until clearDeadReads
 * collects it. That call does not touch read_end, so turning dead notes into counts is left to the
 * caller, through readEndsOf and setReadEnds.
 */
#include "store/read_notes.h"

#include <algorithm>
#include <set>

#include "store/claims.h"
#include "store/json_list.h"

namespace tarnix {

// Returns the row id that endRead needs to remove this note.
std::int64_t noteRead(StudioStore& store, const ReadNote& note, const std::string& holder) {
    StudioStore::Guard conn = store.connection();
    conn->run("INSERT INTO read_note (path, reader, clip_id, holder, pid, started) VALUES (?, ?, ?, ?, ?, ?)",
              {note.path, note.reader, note.clip, holder, note.pid, note.started});
    return conn->lastInsertRowId();
}

void endRead(StudioStore& store, std::int64_t note, const std::optional<ReadNote>& forgetEnds) {
    StudioStore::Guard conn = store.connection();
    conn->run("DELETE FROM read_note WHERE id = ?", {note});
    if (forgetEnds)
        conn->run("DELETE FROM read_end WHERE path = ? AND reader = ?", {forgetEnds->path, forgetEnds->reader});
}

std::vector<ReadNote> clearDeadReads(StudioStore& store, const std::string& holder) {
    StudioStore::Guard conn = store.connection();
    // The caller's own notes are left out, since its reads may still be running.
    const auto holders =
        conn->rows("SELECT DISTINCT holder, pid FROM read_note WHERE holder != ?", {holder}, [](const Statement& row) {
            return std::pair<std::string, std::int64_t>(row.text(0), row.int64(1));
        });
    std::vector<ReadNote> dead;
    for (const auto& [token, pid] : holders) {
        if (!processIsGone(pid)) continue;
        // Deleting and reading in one statement means that two processes clearing at the same time
        // cannot both receive the same note.
        std::vector<std::pair<std::int64_t, ReadNote>> freed =
            conn->rows("DELETE FROM read_note WHERE holder = ? RETURNING id, path, reader, clip_id, pid, started",
                       {token}, [](const Statement& row) {
                           ReadNote note{row.text(1), row.text(2), std::nullopt,
                                         static_cast<std::int32_t>(row.int64(4)), Date{row.real(5)}};
                           if (!row.isNull(3)) note.clip = ClipID(row.int64(3));
                           return std::pair(row.int64(0), std::move(note));
                       });
        // RETURNING gives its rows in no promised order.
        std::sort(freed.begin(), freed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [id, note] : freed) dead.push_back(std::move(note));
    }
    // The sort is stable, so notes of one process keep their id order: notes 4 and 9 of pid 80 and
    // note 6 of pid 31 come out as 6, 4, 9.
    std::stable_sort(dead.begin(), dead.end(), [](const ReadNote& a, const ReadNote& b) { return a.pid < b.pid; });
    return dead;
}

std::vector<ReadEnds> readEndsOf(StudioStore& store, const std::string& path) {
    StudioStore::Guard conn = store.connection();
    return conn->rows(
        "SELECT path, reader, crashes, quiet, through, alone FROM read_end WHERE path = ? ORDER BY reader", {path},
        [](const Statement& row) {
            return ReadEnds{row.text(0), row.text(1), row.int64(2), row.int64(3), row.real(4), row.int64(5) != 0};
        });
}

// Replaces the stored counts instead of adding to them, so a caller that wants to count up must
// read the old ones first.
void setReadEnds(StudioStore& store, const ReadEnds& ends) {
    StudioStore::Guard conn = store.connection();
    conn->run(
        "INSERT OR REPLACE INTO read_end (path, reader, crashes, quiet, through, alone) VALUES (?, ?, ?, ?, ?, ?)",
        {ends.path, ends.reader, ends.crashes, ends.quiet, ends.through, ends.alone});
}

void forgetReadEnds(StudioStore& store, const std::optional<std::vector<ClipID>>& clips) {
    StudioStore::Guard conn = store.connection();
    // No list clears everything, while an empty list clears nothing. With a list, ends are found
    // by the clips' paths, so another clip with the same path loses them too.
    if (!clips) {
        conn->run("DELETE FROM read_end");
        return;
    }
    conn->run("DELETE FROM read_end WHERE path IN (SELECT path FROM clip WHERE id IN (SELECT value FROM json_each(?)))",
              {jsonList(*clips)});
}

} // namespace tarnix
