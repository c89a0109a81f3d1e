/*
 * Writes which person each face or speaker turn belongs to, one prepared UPDATE run per row inside
 * a single transaction. One writer sets or clears the given rows as told; the other replaces the
 * automatic assignments as a whole and leaves rows with another assigned value untouched.
 */
#include "store/internal/assignments.h"

#include <string>
#include <string_view>

namespace tarnix {

namespace {

std::string tableOf(AssignedRows rows) { return rows == AssignedRows::faces ? "face" : "speaker_turn"; }

} // namespace

void writeAssignments(StudioStore& store, AssignedRows rows, const std::vector<AssignmentRow>& entries) {
    if (entries.empty()) return;
    store.transaction([&] {
        StudioStore::Guard conn = store.connection();
        Statement update = conn->prepare("UPDATE " + tableOf(rows) + " SET person_id = ?, assigned = ? WHERE id = ?");
        for (const AssignmentRow& entry : entries) {
            std::optional<std::string_view> assigned;
            if (entry.assignment) assigned = toText(*entry.assignment);
            update.run({entry.person, assigned, entry.id});
        }
    });
}

void writeAutoAssignments(StudioStore& store, AssignedRows rows,
                          const std::vector<std::pair<std::int64_t, PersonID>>& pairs) {
    const std::string table = tableOf(rows);
    store.transaction([&] {
        StudioStore::Guard conn = store.connection();
        // Clearing comes first: the update below takes only rows whose assigned is NULL, so an old
        // 'auto' row could not get its new person otherwise. An id listed twice keeps its first
        // person.
        conn->run("UPDATE " + table +
                  " SET person_id = NULL, assigned = NULL WHERE assigned = 'auto' OR assigned IS NULL");
        Statement update = conn->prepare("UPDATE " + table +
                                         " SET person_id = ?, assigned = 'auto' WHERE id = ? AND assigned IS NULL");
        for (const auto& [id, person] : pairs) update.run({person, id});
    });
}

} // namespace tarnix
