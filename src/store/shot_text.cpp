/*
 * Stores per-shot attributes in shot_attr and keeps the full-text index shot_text_fts in line with
 * the attribute keyed 'text'. Writes go through AttributeWriter inside a transaction, which
 * updates table and index together. Deletes reach the index through a trigger that
 * keepShotTextInStep installs, so that call has to come before a connection deletes attributes.
 * Searches first turn the typed text into an expression of quoted words; the LIKE helpers build
 * the parts of a plain substring search.
 */
#include "store/shot_text.h"

#include <memory>

#include "domain/base/text.h"
#include "domain/search/search_words.h"
#include "store/internal/shot_text.h"
#include "store/json_list.h"

namespace tarnix {

namespace {

// The search goes on after the inserted text, so turning one backslash into two ends instead of
// finding its own output again. `from` must not be empty, as an empty string is found everywhere
// and the loop would not end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The terms of [from, to) joined by AND in halves, in their order. A chain
// "a AND b AND c ..." costs FTS5 the square of its length (each AND node
// copies the children of the one before it) and past a thousand terms
// overflows SQLite's expression depth; halves keep both to n log n.
void appendAllOf(const std::vector<std::string>& terms, std::size_t from, std::size_t to, std::string& out) {
    // The range must hold at least one term: an empty one would halve into itself without end,
    // which is why allOf checks first.
    if (to - from == 1) {
        out += terms[from];
        return;
    }
    // Three terms a, b, c split at 1 and give (a AND (b AND c)).
    const std::size_t middle = from + (to - from) / 2;
    out += '(';
    appendAllOf(terms, from, middle, out);
    out += " AND ";
    appendAllOf(terms, middle, to, out);
    out += ')';
}

// No terms give an empty string, which the searches below test for before they run a query.
std::string allOf(const std::vector<std::string>& terms) {
    std::string out;
    if (!terms.empty()) appendAllOf(terms, 0, terms.size(), out);
    return out;
}

// One shot's attribute writes with their statements prepared once for a
// whole batch of shots.
class AttributeWriter {
public:
    // On a conflict each upsert sets just its own column, so a number written under a key leaves a
    // text under the same key in place, and the reverse.
    explicit AttributeWriter(Connection& conn)
        : number_(conn.prepare("INSERT INTO shot_attr (shot_id, key, num) VALUES (?, ?, ?) "
                               "ON CONFLICT(shot_id, key) DO UPDATE SET num = excluded.num")),
          text_(conn.prepare("INSERT INTO shot_attr (shot_id, key, text) VALUES (?, ?, ?) "
                             "ON CONFLICT(shot_id, key) DO UPDATE SET text = excluded.text")),
          oldText_(conn.prepare("SELECT text FROM shot_attr WHERE shot_id = ? AND key = 'text'")),
          removeEntry_(conn.prepare("INSERT INTO shot_text_fts(shot_text_fts, rowid, text) VALUES ('delete', ?, ?)")),
          addEntry_(conn.prepare("INSERT INTO shot_text_fts(rowid, text) VALUES (?, ?)")) {}

    // Needs a transaction around it, since the index entry and the table row change in separate
    // statements.
    void write(const ShotAttributes& attributes) {
        for (const auto& [key, number] : attributes.numbers) number_.run({attributes.shot, key, number});
        for (const auto& [key, text] : attributes.texts) {
            // The index is contentless: an entry goes only with the exact
            // text it was added with, so the old text is read first.
            if (key == "text") {
                // This has to run before text_ below overwrites the row. The reset ends the read
                // so that the statement can be bound again for the next shot.
                oldText_.bind({attributes.shot});
                const std::optional<std::string> old = oldText_.step() ? oldText_.optionalText(0) : std::nullopt;
                oldText_.reset();
                // There is no old text when the row is missing or its text is NULL; then nothing
                // was indexed and nothing is removed.
                if (old) removeEntry_.run({attributes.shot, *old});
                // The rowid is the shot id, so a match leads straight back to its shot. Changing
                // shot 7 from "red car" to "blue car" removes entry 7 with "red car", adds it with
                // "blue car", then updates the row.
                addEntry_.run({attributes.shot, text});
            }
            text_.run({attributes.shot, key, text});
        }
    }

private:
    Statement number_, text_, oldText_, removeEntry_, addEntry_;
};

} // namespace

// Covers deletes alone; changed texts are handled by AttributeWriter. A temporary trigger ends
// with its connection, so each new connection needs this call, and repeating it on the same one
// does nothing.
void keepShotTextInStep(Connection& conn) {
    // A trigger of this connection only, so the schema and its version stay
    // as older copies of Tarnix expect them. SQLite reuses the ids of deleted
    // shots; a stale entry would give a new shot the old one's words.
    conn.exec("CREATE TEMP TRIGGER IF NOT EXISTS shot_text_fts_ad AFTER DELETE ON main.shot_attr\n"
              "WHEN old.key = 'text' AND old.text IS NOT NULL BEGIN\n"
              "  INSERT INTO shot_text_fts(shot_text_fts, rowid, text) VALUES ('delete', old.shot_id, old.text);\n"
              "END");
}

void writeShotAttributes(StudioStore& store, ShotID shot, const std::map<std::string, double>& numbers,
                         const std::map<std::string, std::string>& texts) {
    StudioStore::Guard conn = store.connection();
    // This prepares all five statements for one shot; for many shots writeAttributesOfShots
    // prepares them once.
    store.transaction([&] { AttributeWriter(*conn).write(ShotAttributes{shot, numbers, texts}); });
}

void writeAttributesOfShots(StudioStore& store, const std::vector<ShotAttributes>& shots) {
    StudioStore::Guard conn = store.connection();
    if (shots.empty()) return;
    store.transaction([&] {
        AttributeWriter writer(*conn);
        for (const ShotAttributes& attributes : shots) writer.write(attributes);
    });
}

// For the key 'text', each deleted row also fires the trigger above on a connection that has it,
// which clears the index entries too.
std::int64_t deleteShotAttribute(StudioStore& store, const std::string& key) {
    StudioStore::Guard conn = store.connection();
    return conn->run("DELETE FROM shot_attr WHERE key = ?", {key});
}

// A key without rows is absent from the outer map, so look it up with find rather than expect an
// empty inner map.
std::map<std::string, std::unordered_map<ShotID, std::string>> shotTexts(StudioStore& store,
                                                                         const std::vector<std::string>& keys) {
    StudioStore::Guard conn = store.connection();
    std::map<std::string, std::unordered_map<ShotID, std::string>> texts;
    if (keys.empty()) return texts;
    Statement statement =
        conn->prepare("SELECT key, shot_id, text FROM shot_attr WHERE key IN (" + jsonTextValues + ")");
    // The keys are bound as one JSON value, so the SQL stays the same for any number of them.
    statement.bind({jsonTextList(keys)});
    while (statement.step()) texts[statement.text(0)][ShotID(statement.int64(1))] = statement.text(2);
    return texts;
}

std::vector<ShotID> allShotIDs(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::vector<ShotID> ids;
    // The query sets no order, so callers must not rely on one.
    for (std::int64_t id : conn->int64Column("SELECT id FROM shot")) ids.emplace_back(id);
    return ids;
}

// One shot without the 'moved' attribute is enough to list its clip: with two of three shots done,
// the clip is still answered, once. Clips without shots do not appear, because the query starts
// from shot.
std::vector<ClipID> videoClipsNotMoved(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::vector<ClipID> ids;
    for (std::int64_t id :
         conn->int64Column("SELECT DISTINCT s.clip_id FROM shot s JOIN clip c ON c.id = s.clip_id\n"
                           "WHERE c.index_state = 'indexed' AND c.kind = 'video'\n"
                           "  AND NOT EXISTS (SELECT 1 FROM shot_attr a WHERE a.shot_id = s.id AND a.key = 'moved')\n"
                           "ORDER BY s.clip_id"))
        ids.emplace_back(id);
    return ids;
}

// Text that yields no words answers an empty map. The map has no order either, so a caller that
// wants the best first sorts by rank.
std::unordered_map<ShotID, double> searchShotText(StudioStore& store, std::string_view text) {
    StudioStore::Guard conn = store.connection();
    std::unordered_map<ShotID, double> ranks;
    const std::string expression = matchExpression(text);
    if (expression.empty()) return ranks;
    Statement statement =
        conn->prepare("SELECT rowid, bm25(shot_text_fts) FROM shot_text_fts WHERE shot_text_fts MATCH ?");
    statement.bind({expression});
    while (statement.step()) ranks[ShotID(statement.int64(0))] = statement.real(1);
    return ranks;
}

// Finds the same shots as searchShotText but skips the ranking.
std::unordered_set<ShotID> shotTextMatches(StudioStore& store, std::string_view text) {
    StudioStore::Guard conn = store.connection();
    std::unordered_set<ShotID> shots;
    const std::string expression = matchExpression(text);
    if (expression.empty()) return shots;
    for (std::int64_t id :
         conn->int64Column("SELECT rowid FROM shot_text_fts WHERE shot_text_fts MATCH ?", {expression}))
        shots.insert(ShotID(id));
    return shots;
}

std::string matchExpression(std::string_view text) {
    std::vector<std::string> phrases;
    // Inside quotes FTS5 reads words such as AND or signs such as * as plain text. Quotes within a
    // word are dropped because they would end the phrase early. The words red and car give ("red"
    // AND "car").
    for (const std::string& word : searchWords(text)) phrases.push_back('"' + replaceAll(word, "\"", "") + '"');
    return allOf(phrases);
}

// The column goes into the SQL as it is, so it must be a name from the code. Each clause has one
// placeholder, to be bound to a likePattern result. A count of 0 gives an empty string, which
// cannot stand as a condition.
std::string likeClauses(std::string_view column, std::size_t count) {
    return allOf(std::vector<std::string>(count, std::string(column) + " LIKE ? ESCAPE '\\'"));
}

std::string likeEscaped(std::string_view text) {
    // Backslashes go first; done later, this would double the ones added before % and _. The text
    // 50%_a becomes 50\%\_a.
    std::string escaped = replaceAll(std::string(text), "\\", "\\\\");
    escaped = replaceAll(escaped, "%", "\\%");
    return replaceAll(escaped, "_", "\\_");
}

// Negative so that lower is better, as with bm25. Words of 6 characters in total rank -0.25 in a
// text of 24 and -0.5 in one of 12.
double likeRank(const std::vector<std::string>& words, std::string_view text) {
    std::size_t wordCharacters = 0;
    for (const std::string& word : words) wordCharacters += characterCount(word);
    const std::size_t textCharacters = characterCount(text);
    // A text of no characters counts as one, which avoids dividing by zero.
    return -static_cast<double>(wordCharacters) / static_cast<double>(textCharacters < 2 ? 1 : textCharacters);
}

// Matches the word anywhere in the column: a_b becomes %a\_b%, where the underscore stands for
// itself.
std::string likePattern(std::string_view word) {
    std::string pattern(1, '%');
    pattern += likeEscaped(word);
    pattern += '%';
    return pattern;
}

} // namespace tarnix
