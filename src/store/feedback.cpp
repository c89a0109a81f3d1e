/*
 * Keeps the user's verdicts on shots found by a search, and the one adapter row derived from
 * samples. Each verdict is stored with its query text and query vector, so feedback can return all
 * that is needed without computing the vector again. Vectors are written with vectorBlob and read
 * with floatsFromBlob, and the two must stay a pair. The adapter lives in row 1 of its table,
 * which saveAdapter writes or deletes and adapter reads.
 */
#include "store/feedback.h"

#include "domain/base/text.h"
#include "store/internal/rows.h"
#include "store/internal/transcript_vectors.h"

namespace tarnix {

void addFeedback(StudioStore& store, const std::string& query, const std::vector<float>& queryVector, ShotID shot,
                 bool positive) {
    StudioStore::Guard conn = store.connection();
    conn->run("INSERT INTO feedback (query, query_vec, shot_id, positive, created) VALUES (?, ?, ?, ?, ?)",
              {query, vectorBlob(queryVector), shot, positive, Date::now()});
}

void deleteFeedback(StudioStore& store, const std::string& query, ShotID shot) {
    StudioStore::Guard conn = store.connection();
    conn->run("DELETE FROM feedback WHERE query = ? AND shot_id = ?", {query, shot});
}

// The optional query is bound twice, once for each placeholder. When it is absent, the IS NULL
// test holds for every row and nothing is left out; given "Sea", rows stored as "sea" are left out
// too.
std::vector<FeedbackRow> feedback(StudioStore& store, const std::optional<std::string>& leavingOut) {
    StudioStore::Guard conn = store.connection();
    return conn->rows(
        "SELECT query, query_vec, shot_id, positive FROM feedback WHERE (? IS NULL OR lower(query) != lower(?)) ORDER "
        "BY id",
        {leavingOut, leavingOut}, [](const Statement& row) {
            return FeedbackRow{row.text(0), floatsFromBlob(row.bytes(1)), ShotID(row.int64(2)), row.int64(3) == 1};
        });
}

// Trims the given query but not the stored one, and ignores the case of ASCII letters, so " Beach
// " finds rows stored as "beach". Rows come oldest first, so a later verdict on the same shot
// follows the earlier one.
std::vector<std::pair<ShotID, bool>> feedbackForQuery(StudioStore& store, std::string_view query) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT shot_id, positive FROM feedback WHERE lower(query) = lower(?) ORDER BY id",
                      {trimmedSpacesAndTabs(query)},
                      [](const Statement& row) { return std::pair(ShotID(row.int64(0)), row.int64(1) == 1); });
}

std::int64_t deleteAllFeedback(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->run("DELETE FROM feedback");
}

std::int64_t feedbackCount(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->value<std::int64_t>("SELECT count(*) FROM feedback").value_or(0);
}

// Returns none while no matrix is stored, which callers must treat as a normal state.
std::optional<Adapter> adapter(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->row("SELECT dim, matrix, samples FROM adapter WHERE id = 1", {}, [](const Statement& row) {
        return Adapter{row.int64(0), floatsFromBlob(row.bytes(1)), row.int64(2)};
    });
}

void saveAdapter(StudioStore& store, std::int64_t dim, const std::optional<std::vector<float>>& matrix,
                 std::int64_t samples) {
    StudioStore::Guard conn = store.connection();
    // No matrix means that there is no adapter: the row goes, and dim and samples are ignored.
    if (!matrix) {
        conn->run("DELETE FROM adapter WHERE id = 1");
        return;
    }
    // The fixed id makes a second save overwrite the first, so the table never gains another row
    // here.
    conn->run("INSERT INTO adapter (id, dim, matrix, samples, trained) VALUES (1, ?, ?, ?, ?) "
              "ON CONFLICT(id) DO UPDATE SET dim = excluded.dim, matrix = excluded.matrix, samples = excluded.samples, "
              "trained = excluded.trained",
              {dim, vectorBlob(*matrix), samples, Date::now()});
}

} // namespace tarnix
