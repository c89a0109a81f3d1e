/*
 * Keeps the saved searches as one list ordered by position, counted from 0 without gaps. Insert
 * and delete shift the rows behind the changed one, while reorder numbers the whole list afresh;
 * each does its reading and writing inside one transaction. deleteSavedSearch and
 * reorderSavedSearches call methods that take mutex_ again, so Lock has to let the same thread
 * re-enter.
 */
#include <algorithm>
#include <unordered_set>

#include "store/studio_store.h"

namespace tarnix {

namespace {

const std::string savedSearchSelect = "SELECT id, name, query, position, created_at FROM saved_search";

// Columns are read by index, so their order here must match savedSearchSelect.
SavedSearch savedSearchFromRow(const Statement& row) {
    return SavedSearch{SavedSearchID(row.int64(0)), row.text(1), row.text(2), row.int64(3), Date{row.real(4)}};
}

} // namespace

std::vector<SavedSearch> StudioStore::savedSearches() {
    Lock lock(mutex_);
    Statement statement = conn_.prepare(savedSearchSelect + " ORDER BY position, id");
    std::vector<SavedSearch> searches;
    while (statement.step()) searches.push_back(savedSearchFromRow(statement));
    return searches;
}

std::optional<SavedSearch> StudioStore::savedSearch(SavedSearchID id) {
    Lock lock(mutex_);
    Statement statement = conn_.prepare(savedSearchSelect + " WHERE id = ?");
    statement.bind({id});
    if (!statement.step()) return std::nullopt;
    return savedSearchFromRow(statement);
}

SavedSearch StudioStore::insertSavedSearch(const std::string& name, const std::string& query,
                                           std::optional<std::int64_t> position, std::optional<SavedSearchID> id,
                                           Date createdAt) {
    Lock lock(mutex_);
    SavedSearch search{id.value_or(SavedSearchID()), name, query, 0, createdAt};
    transaction([&] {
        const std::int64_t count = scalarCount("SELECT COUNT(*) FROM saved_search");
        // A missing or too large position appends and a negative one goes first: with 3 searches,
        // 1 stays 1, 9 becomes 3 and -2 becomes 0.
        search.position = std::max<std::int64_t>(0, position && *position <= count ? *position : count);
        // Opens the slot before the insert; afterwards the new row itself would match the
        // condition and be shifted too.
        conn_.run("UPDATE saved_search SET position = position + 1 WHERE position >= ?", {search.position});
        // A given id is stored as it is, so a deleted search can come back under its old one.
        // Otherwise SQLite assigns the id.
        if (id) {
            conn_.run("INSERT INTO saved_search (id, name, query, position, created_at) VALUES (?, ?, ?, ?, ?)",
                      {*id, name, query, search.position, createdAt});
        } else {
            conn_.run("INSERT INTO saved_search (name, query, position, created_at) VALUES (?, ?, ?, ?)",
                      {name, query, search.position, createdAt});
            search.id = SavedSearchID(conn_.lastInsertRowId());
        }
    });
    return search;
}

void StudioStore::renameSavedSearch(SavedSearchID id, const std::string& name) {
    Lock lock(mutex_);
    conn_.run("UPDATE saved_search SET name = ? WHERE id = ?", {name, id});
}

void StudioStore::deleteSavedSearch(SavedSearchID id) {
    Lock lock(mutex_);
    transaction([&] {
        // The position has to be read before the row is gone. Deleting position 1 of 0, 1, 2, 3
        // turns 2 and 3 into 1 and 2; an unknown id changes nothing.
        const std::optional<SavedSearch> search = savedSearch(id);
        if (!search) return;
        conn_.run("DELETE FROM saved_search WHERE id = ?", {id});
        conn_.run("UPDATE saved_search SET position = position - 1 WHERE position > ?", {search->position});
    });
}

void StudioStore::reorderSavedSearches(const std::vector<SavedSearchID>& order) {
    Lock lock(mutex_);
    transaction([&] {
        const std::vector<SavedSearch> current = savedSearches();
        std::unordered_set<SavedSearchID> existing;
        for (const SavedSearch& search : current) existing.insert(search.id);
        // An id named twice counts once, so no position is used twice.
        std::vector<SavedSearchID> next;
        std::unordered_set<SavedSearchID> placed;
        // Known ids come first in the order asked, then the searches the caller left out, in their
        // present order. With A, B, C stored, asking for C, X, C gives C, A, B.
        for (SavedSearchID id : order)
            if (existing.contains(id) && placed.insert(id).second) next.push_back(id);
        for (const SavedSearch& search : current)
            if (placed.insert(search.id).second) next.push_back(search.id);
        Statement update = conn_.prepare("UPDATE saved_search SET position = ? WHERE id = ?");
        for (std::size_t i = 0; i < next.size(); ++i) update.run({static_cast<std::int64_t>(i), next[i]});
    });
}

} // namespace tarnix
