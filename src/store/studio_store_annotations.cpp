/*
 * Stores the notes made on time ranges of shots and finds them again by id, shot, project or
 * words. The methods that use conn_ take the store's lock first, and the plain lookups share one
 * helper that binds, steps and copies rows out. Search goes one of two ways, a LIKE scan for CJK
 * text and the annotation_fts index otherwise, and both keep one match per shot, the one with the
 * lowest rank.
 */
#include "domain/base/hashing.h"
#include "domain/base/text.h"
#include "store/json_list.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

// annotationFromRow reads these columns by position, so their order is fixed. projectAnnotations
// spells out the same list and must change along with it.
const std::string annotationSelect = "SELECT id, shot_id, start, end, text, created_at FROM annotation";

Annotation annotationFromRow(const Statement& row) {
    return Annotation{AnnotationID(row.int64(0)), ShotID(row.int64(1)), TimeRange{row.real(2), row.real(3)},
                      row.text(4), Date{row.real(5)}};
}

// Takes no lock of its own, so the caller must hold the store's. The values fill the ? marks from
// left to right, and a query without rows gives an empty vector.
std::vector<Annotation> annotationRows(Connection& conn, const std::string& sql, const std::vector<Value>& values) {
    Statement statement = conn.prepare(sql);
    statement.bind(values);
    std::vector<Annotation> found;
    while (statement.step()) found.push_back(annotationFromRow(statement));
    return found;
}

} // namespace

bool StudioStore::AnnotationMatch::operator==(const AnnotationMatch& other) const {
    return canonicallyEqual(text, other.text) && rank == other.rank;
}

Annotation StudioStore::insertAnnotation(ShotID shot, TimeRange range, const std::string& text,
                                         std::optional<AnnotationID> id, std::optional<Date> created) {
    Lock lock(mutex_);
    Annotation note{id.value_or(AnnotationID()), shot, range, text, created.value_or(Date::now())};
    if (id) {
        conn_.run("INSERT INTO annotation (id, shot_id, start, end, text, created_at) VALUES (?, ?, ?, ?, ?, ?)",
                  {*id, shot, range.start, range.end, text, note.createdAt});
    } else {
        conn_.run("INSERT INTO annotation (shot_id, start, end, text, created_at) VALUES (?, ?, ?, ?, ?)",
                  {shot, range.start, range.end, text, note.createdAt});
        // The last row id belongs to the connection, so it is read before the lock goes and
        // another insert can change it.
        note.id = AnnotationID(conn_.lastInsertRowId());
    }
    return note;
}

void StudioStore::deleteAnnotation(AnnotationID id) {
    Lock lock(mutex_);
    conn_.run("DELETE FROM annotation WHERE id = ?", {id});
}

// An id without a row changes nothing and is not reported, as in deleteAnnotation.
void StudioStore::setAnnotationText(AnnotationID id, const std::string& text) {
    Lock lock(mutex_);
    conn_.run("UPDATE annotation SET text = ? WHERE id = ?", {text, id});
}

std::optional<Annotation> StudioStore::annotation(AnnotationID id) {
    Lock lock(mutex_);
    std::vector<Annotation> found = annotationRows(conn_, annotationSelect + " WHERE id = ?", {id});
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::vector<Annotation> StudioStore::annotations(ShotID shot) {
    Lock lock(mutex_);
    return annotationRows(conn_, annotationSelect + " WHERE shot_id = ? ORDER BY start", {shot});
}

// The ids travel as one JSON array, so the statement has a single ? however many shots are asked
// for. A shot without notes has no key in the result.
std::unordered_map<ShotID, std::vector<Annotation>> StudioStore::annotationsOfShots(const std::vector<ShotID>& shots) {
    Lock lock(mutex_);
    std::unordered_map<ShotID, std::vector<Annotation>> byShot;
    if (shots.empty()) return byShot;
    // Rows come sorted by start across all shots, and appending keeps that order within each:
    // starts 1 (shot 7), 2 (shot 9) and 4 (shot 7) give 7: 1, 4 and 9: 2.
    for (Annotation& note : annotationRows(
             conn_, annotationSelect + " WHERE shot_id IN (SELECT value FROM json_each(?)) ORDER BY start", {jsonList(shots)}))
        byShot[note.shotID].push_back(std::move(note));
    return byShot;
}

std::vector<Annotation> StudioStore::projectAnnotations(ProjectID project) {
    Lock lock(mutex_);
    return annotationRows(conn_,
                          "SELECT a.id, a.shot_id, a.start, a.end, a.text, a.created_at FROM annotation a\n"
                          "JOIN shot s ON s.id = a.shot_id JOIN clip c ON c.id = s.clip_id\n"
                          "WHERE c.project_id = ? ORDER BY a.created_at",
                          {project});
}

// Ranks come from likeRank on one path and bm25 on the other, so compare them only within one
// result.
std::unordered_map<ShotID, StudioStore::AnnotationMatch> StudioStore::searchAnnotations(std::string_view text) {
    Lock lock(mutex_);
    std::unordered_map<ShotID, AnnotationMatch> best;
    if (containsCJK(text)) {
        // unicode61 keeps a run of CJK characters as one token, so a word
        // inside the run is only found by LIKE.
        const std::vector<std::string> words = searchWords(text);
        if (words.empty()) return best;
        std::vector<Value> patterns;
        for (const std::string& word : words) patterns.emplace_back(likePattern(word));
        Statement statement = conn_.prepare("SELECT shot_id, text FROM annotation WHERE " + likeClauses("text", words.size()));
        statement.bind(patterns);
        while (statement.step()) {
            AnnotationMatch match{statement.text(1), 0};
            match.rank = likeRank(words, match.text);
            // A later note replaces the held one only when its rank is strictly lower: ranks 3, 1,
            // 1 leave the second note.
            const auto [held, added] = best.try_emplace(ShotID(statement.int64(0)), match);
            if (!added && match.rank < held->second.rank) held->second = std::move(match);
        }
        return best;
    }
    const std::string expression = matchExpression(text);
    if (expression.empty()) return best;
    // bm25() returns smaller numbers for better matches, so ascending order puts -2.5 ahead of
    // -0.7.
    Statement statement = conn_.prepare(
        "SELECT a.shot_id, a.text, bm25(annotation_fts) FROM annotation_fts f JOIN annotation a ON a.id = f.rowid\n"
        "WHERE annotation_fts MATCH ? ORDER BY bm25(annotation_fts)");
    statement.bind({expression});
    // Best first, so a shot's first row is its best note.
    while (statement.step())
        best.try_emplace(ShotID(statement.int64(0)), AnnotationMatch{statement.text(1), statement.real(2)});
    return best;
}

} // namespace tarnix

// Must cover the same fields as operator==, with canonicalHash matching canonicallyEqual, or equal
// matches could hash differently.
std::size_t std::hash<tarnix::StudioStore::AnnotationMatch>::operator()(
    const tarnix::StudioStore::AnnotationMatch& match) const noexcept {
    using namespace tarnix;
    std::size_t seed = canonicalHash(match.text);
    hashCombine(seed, hashDouble(match.rank));
    return seed;
}
