/*
 * Stores notes on shots and finds them again by id, shot, project or words. Reads of whole notes
 * go through annotationFromRow, which relies on one fixed column order. Deleting hands back the
 * full note, and restoring takes such a note and writes it under its old id and creation date, so
 * the two together can undo a deletion. Search keeps one best note per shot and takes one of two
 * paths, LIKE for CJK text and the full-text index for the rest, both ranking lower as better.
 */
#include "store/annotations.h"
#include "domain/search/search_words.h"

#include "domain/base/hashing.h"
#include "domain/base/text.h"
#include "store/internal/shot_text.h"
#include "store/internal/shots.h"
#include "store/json_list.h"

namespace tarnix {

namespace {

// annotationFromRow reads these columns by number, 0 to 5, so a change in their order must be made
// there and in projectAnnotations too.
const std::string annotationSelect = "SELECT id, shot_id, start, end, text, created_at FROM annotation";

Annotation annotationFromRow(const Statement& row) {
    return Annotation{AnnotationID(row.int64(0)), ShotID(row.int64(1)), TimeRange{row.real(2), row.real(3)},
                      row.text(4), Date{row.real(5)}};
}

} // namespace

// The text is compared by canonical equivalence, so an accented letter written as one code point
// equals the same letter written with a combining accent. The hash below has to follow the same
// rule.
bool AnnotationMatch::operator==(const AnnotationMatch& other) const {
    return canonicallyEqual(text, other.text) && rank == other.rank;
}

Annotation insertAnnotation(StudioStore& store, ShotID shot, TimeRange range, const std::string& text,
                            std::optional<AnnotationID> id, std::optional<Date> created) {
    StudioStore::Guard conn = store.connection();
    // Without an id given, the note holds a default one until the insert has produced the real
    // one. The date is settled here once, so the row and the returned note agree.
    Annotation note{id.value_or(AnnotationID()), shot, range, text, created.value_or(Date::now())};
    if (id) {
        conn->run("INSERT INTO annotation (id, shot_id, start, end, text, created_at) VALUES (?, ?, ?, ?, ?, ?)",
                  {*id, shot, range.start, range.end, text, note.createdAt});
    } else {
        conn->run("INSERT INTO annotation (shot_id, start, end, text, created_at) VALUES (?, ?, ?, ?, ?)",
                  {shot, range.start, range.end, text, note.createdAt});
        // This must come right after the insert, because lastInsertRowId tells of the connection's
        // latest insert.
        note.id = AnnotationID(conn->lastInsertRowId());
    }
    return note;
}

std::optional<Annotation> deleteAnnotation(StudioStore& store, AnnotationID id) {
    StudioStore::Guard conn = store.connection();
    std::optional<Annotation> gone;
    // Reading and deleting share a transaction, so the note answered is the one that was removed.
    // annotation() asks for the connection again while it is held here, so the guard has to allow
    // that on one thread. For an unknown id the read gives none and the DELETE matches nothing.
    store.transaction([&] {
        gone = annotation(store, id);
        conn->run("DELETE FROM annotation WHERE id = ?", {id});
    });
    return gone;
}

Annotation restoreAnnotation(StudioStore& store, const Annotation& note, const ShotPlace& place) {
    Annotation restored;
    // The shot is looked up from the place and the note's start, and note.shotID is not used.
    // Lookup and insert share one transaction, so the shot found cannot go away before the note is
    // written on it.
    store.transaction([&] {
        restored = insertAnnotation(store, shotForWork(store, place, note.range.start), note.range, note.text, note.id,
                                    note.createdAt);
    });
    return restored;
}

void setAnnotationText(StudioStore& store, AnnotationID id, const std::string& text) {
    StudioStore::Guard conn = store.connection();
    // An unknown id changes no row and is not reported.
    conn->run("UPDATE annotation SET text = ? WHERE id = ?", {text, id});
}

std::optional<Annotation> annotation(StudioStore& store, AnnotationID id) {
    StudioStore::Guard conn = store.connection();
    std::vector<Annotation> found = conn->rows(annotationSelect + " WHERE id = ?", {id}, annotationFromRow);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::vector<Annotation> annotations(StudioStore& store, ShotID shot) {
    StudioStore::Guard conn = store.connection();
    return conn->rows(annotationSelect + " WHERE shot_id = ? ORDER BY start", {shot}, annotationFromRow);
}

std::unordered_map<ShotID, std::vector<Annotation>> annotationsOfShots(StudioStore& store,
                                                                       const std::vector<ShotID>& shots) {
    StudioStore::Guard conn = store.connection();
    std::unordered_map<ShotID, std::vector<Annotation>> byShot;
    // No shots means no possible rows, so the query is skipped.
    if (shots.empty()) return byShot;
    // All the ids travel as one JSON parameter, so the SQL stays the same for any number of shots.
    // Rows come sorted by start across shots, and appending keeps that order within each: shot 2
    // at 1.0, shot 1 at 3.0, shot 2 at 5.0 gives shot 2 the list 1.0, 5.0. A shot without notes
    // has no key in the map.
    for (Annotation& note :
         conn->rows(annotationSelect + " WHERE shot_id IN (SELECT value FROM json_each(?)) ORDER BY start",
                    {jsonList(shots)}, annotationFromRow))
        byShot[note.shotID].push_back(std::move(note));
    return byShot;
}

std::vector<Annotation> projectAnnotations(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    // The columns follow the order of annotationSelect, spelled out with the alias because the
    // joined tables have an id too. The notes come by creation date, not by their place in a shot.
    return conn->rows("SELECT a.id, a.shot_id, a.start, a.end, a.text, a.created_at FROM annotation a\n"
                      "JOIN shot s ON s.id = a.shot_id JOIN clip c ON c.id = s.clip_id\n"
                      "WHERE c.project_id = ? ORDER BY a.created_at",
                      {project}, annotationFromRow);
}

std::unordered_map<ShotID, AnnotationMatch> searchAnnotations(StudioStore& store, std::string_view text) {
    StudioStore::Guard conn = store.connection();
    std::unordered_map<ShotID, AnnotationMatch> best;
    if (containsCJK(text)) {
        // unicode61 keeps a run of CJK characters as one token, so a word
        // inside the run is only found by LIKE.
        const std::vector<std::string> words = searchWords(text);
        // Without words there would be no clause to put after WHERE.
        if (words.empty()) return best;
        std::vector<Value> patterns;
        // One pattern is bound per word, matching the count given to likeClauses.
        for (const std::string& word : words) patterns.emplace_back(likePattern(word));
        Statement statement =
            conn->prepare("SELECT shot_id, text FROM annotation WHERE " + likeClauses("text", words.size()));
        statement.bind(patterns);
        while (statement.step()) {
            AnnotationMatch match{statement.text(1), 0};
            match.rank = likeRank(words, match.text);
            // The match is passed as an lvalue, so it is still whole for the comparison when the
            // shot already has an entry. With ranks 3, 1 and 1 for one shot, the second row
            // replaces the first and the third is dropped, since a tie keeps the earlier note.
            const auto [held, added] = best.try_emplace(ShotID(statement.int64(0)), match);
            if (!added && match.rank < held->second.rank) held->second = std::move(match);
        }
        return best;
    }
    const std::string expression = matchExpression(text);
    // Text that leaves nothing to search for finds nothing, and MATCH is not run with an empty
    // expression.
    if (expression.empty()) return best;
    // SQLite's bm25 gives better matches smaller, negative numbers, so ascending order puts -4.2
    // ahead of -1.1. The index's rowid is the annotation's id, which is how a hit leads back to
    // its shot.
    Statement statement = conn->prepare(
        "SELECT a.shot_id, a.text, bm25(annotation_fts) FROM annotation_fts f JOIN annotation a ON a.id = f.rowid\n"
        "WHERE annotation_fts MATCH ? ORDER BY bm25(annotation_fts)");
    statement.bind({expression});
    // Best first, so a shot's first row is its best note.
    while (statement.step())
        best.try_emplace(ShotID(statement.int64(0)), AnnotationMatch{statement.text(1), statement.real(2)});
    return best;
}

} // namespace tarnix

std::size_t std::hash<tarnix::AnnotationMatch>::operator()(const tarnix::AnnotationMatch& match) const noexcept {
    using namespace tarnix;
    // Equal matches must hash alike, so the text goes through canonicalHash to agree with the
    // canonical comparison in operator==. A plain string hash would set equal texts apart.
    std::size_t seed = canonicalHash(match.text);
    hashCombine(seed, hashDouble(match.rank));
    return seed;
}
