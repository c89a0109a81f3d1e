/*
 * Records which shots were marked right or wrong for a query, and keeps the single adapter matrix
 * with its sample count. Vectors are stored as blobs through vectorBlob and come back through
 * floatsFromBlob. Feedback is read in id order, while the adapter lives in one row with id 1 that
 * is replaced or removed.
 */
#include "domain/base/text.h"
#include "store/studio_store.h"

namespace tarnix {

void StudioStore::addFeedback(const std::string& query, const std::vector<float>& queryVector, ShotID shot, bool positive) {
    Lock lock(mutex_);
    conn_.run("INSERT INTO feedback (query, query_vec, shot_id, positive, created) VALUES (?, ?, ?, ?, ?)",
              {query, vectorBlob(queryVector), shot, positive, Date::now()});
}

// Compares the query without lower(), unlike the two readers below, so pass the text as it was
// stored.
void StudioStore::deleteFeedback(const std::string& query, ShotID shot) {
    Lock lock(mutex_);
    conn_.run("DELETE FROM feedback WHERE query = ? AND shot_id = ?", {query, shot});
}

// leavingOut is bound twice: when it is empty the first test lets each row through, otherwise "Red
// Car" also leaves out rows saved as "red car".
std::vector<StudioStore::FeedbackRow> StudioStore::feedback(const std::optional<std::string>& leavingOut) {
    Lock lock(mutex_);
    Statement statement = conn_.prepare(
        "SELECT query, query_vec, shot_id, positive FROM feedback WHERE (? IS NULL OR lower(query) != lower(?)) ORDER BY id");
    statement.bind({leavingOut, leavingOut});
    std::vector<FeedbackRow> rows;
    while (statement.step())
        rows.push_back(FeedbackRow{statement.text(0), floatsFromBlob(statement.bytes(1)), ShotID(statement.int64(2)),
                                   statement.int64(3) == 1});
    return rows;
}

// The argument is trimmed and case is ignored, so " Dog " finds rows saved as "dog". A shot marked
// more than once appears once per row.
std::vector<std::pair<ShotID, bool>> StudioStore::feedbackForQuery(std::string_view query) {
    Lock lock(mutex_);
    Statement statement = conn_.prepare("SELECT shot_id, positive FROM feedback WHERE lower(query) = lower(?) ORDER BY id");
    statement.bind({trimmedSpacesAndTabs(query)});
    std::vector<std::pair<ShotID, bool>> rows;
    while (statement.step()) rows.emplace_back(ShotID(statement.int64(0)), statement.int64(1) == 1);
    return rows;
}

std::int64_t StudioStore::deleteAllFeedback() {
    Lock lock(mutex_);
    return conn_.run("DELETE FROM feedback");
}

std::int64_t StudioStore::feedbackCount() {
    Lock lock(mutex_);
    const std::vector<std::int64_t> count = conn_.firstColumnInts("SELECT count(*) FROM feedback");
    return count.empty() ? 0 : count.front();
}

std::optional<StudioStore::Adapter> StudioStore::adapter() {
    Lock lock(mutex_);
    Statement statement = conn_.prepare("SELECT dim, matrix, samples FROM adapter WHERE id = 1");
    statement.bind({});
    if (!statement.step()) return std::nullopt;
    return Adapter{statement.int64(0), floatsFromBlob(statement.bytes(1)), statement.int64(2)};
}

// Without a matrix the row is deleted, samples is ignored and adapter() then returns nothing.
// Otherwise the upsert overwrites the row with id 1, so there is never a second one to choose
// from.
void StudioStore::saveAdapter(std::int64_t dim, const std::optional<std::vector<float>>& matrix, std::int64_t samples) {
    Lock lock(mutex_);
    if (!matrix) {
        conn_.run("DELETE FROM adapter WHERE id = 1");
        return;
    }
    conn_.run("INSERT INTO adapter (id, dim, matrix, samples, trained) VALUES (1, ?, ?, ?, ?) "
              "ON CONFLICT(id) DO UPDATE SET dim = excluded.dim, matrix = excluded.matrix, samples = excluded.samples, "
              "trained = excluded.trained",
              {dim, vectorBlob(*matrix), samples, Date::now()});
}

} // namespace tarnix
