/*
 * Keeps the list of saved searches and its order, which is stored as a position in each row.
 * Inserting opens a gap by moving later rows up, deleting closes it by moving them down, and
 * reordering numbers the whole list afresh. Each of these runs in a transaction, because the
 * positions are read first and the writes that follow depend on them.
 */
#include "store/saved_searches.h"

#include <algorithm>
#include <unordered_set>
#include "store/usage.h"

namespace tarnix {

namespace {

// savedSearchFromRow fills its fields from these columns in this order.
const std::string savedSearchSelect = "SELECT id, name, query, position, created_at FROM saved_search";

SavedSearch savedSearchFromRow(const Statement& row) {
    return SavedSearch{SavedSearchID(row.int64(0)), row.text(1), row.text(2), row.int64(3), Date{row.real(4)}};
}

} // namespace

std::vector<SavedSearch> savedSearches(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->rows(savedSearchSelect + " ORDER BY position, id", {}, savedSearchFromRow);
}

std::optional<SavedSearch> savedSearch(StudioStore& store, SavedSearchID id) {
    StudioStore::Guard conn = store.connection();
    return conn->row(savedSearchSelect + " WHERE id = ?", {id}, savedSearchFromRow);
}

SavedSearch insertSavedSearch(StudioStore& store, const std::string& name, const std::string& query,
                              std::optional<std::int64_t> position, std::optional<SavedSearchID> id, Date createdAt) {
    StudioStore::Guard conn = store.connection();
    SavedSearch search{id.value_or(SavedSearchID()), name, query, 0, createdAt};
    store.transaction([&] {
        const std::int64_t count = scalarCount(store, "SELECT COUNT(*) FROM saved_search");
        // With three searches stored, position 1 stays 1, 9 or none becomes 3 (the end), and -4
        // becomes 0.
        search.position = std::max<std::int64_t>(0, position && *position <= count ? *position : count);
        // The rows move up before the insert, so the new row is not shifted with them. At the end
        // nothing matches and nothing moves.
        conn->run("UPDATE saved_search SET position = position + 1 WHERE position >= ?", {search.position});
        if (id) {
            conn->run("INSERT INTO saved_search (id, name, query, position, created_at) VALUES (?, ?, ?, ?, ?)",
                      {*id, name, query, search.position, createdAt});
        } else {
            conn->run("INSERT INTO saved_search (name, query, position, created_at) VALUES (?, ?, ?, ?)",
                      {name, query, search.position, createdAt});
            // Only a row inserted without an id needs this; otherwise the answer already carries
            // the given one.
            search.id = SavedSearchID(conn->lastInsertRowId());
        }
    });
    return search;
}

void renameSavedSearch(StudioStore& store, SavedSearchID id, const std::string& name) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE saved_search SET name = ? WHERE id = ?", {name, id});
}

void deleteSavedSearch(StudioStore& store, SavedSearchID id) {
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        const std::optional<SavedSearch> search = savedSearch(store, id);
        // Without the row there is no position to close up, so an unknown id leaves the list as it
        // was.
        if (!search) return;
        conn->run("DELETE FROM saved_search WHERE id = ?", {id});
        // Deleting position 1 of 0 to 3 moves 2 and 3 down to 1 and 2.
        conn->run("UPDATE saved_search SET position = position - 1 WHERE position > ?", {search->position});
    });
}

// Unknown ids are dropped and searches left out follow in their present order. With a, b, c, d
// stored, the order c, x, c, a gives c, a, b, d at 0 to 3.
void reorderSavedSearches(StudioStore& store, const std::vector<SavedSearchID>& order) {
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        const std::vector<SavedSearch> current = savedSearches(store);
        std::unordered_set<SavedSearchID> existing;
        for (const SavedSearch& search : current) existing.insert(search.id);
        // An id named twice counts once, so no position is used twice.
        std::vector<SavedSearchID> next;
        std::unordered_set<SavedSearchID> placed;
        for (SavedSearchID id : order)
            if (existing.contains(id) && placed.insert(id).second) next.push_back(id);
        // `placed` already holds the ids taken from the list, so this adds only the rest.
        for (const SavedSearch& search : current)
            if (placed.insert(search.id).second) next.push_back(search.id);
        Statement update = conn->prepare("UPDATE saved_search SET position = ? WHERE id = ?");
        for (std::size_t i = 0; i < next.size(); ++i) update.run({static_cast<std::int64_t>(i), next[i]});
    });
}

} // namespace tarnix
