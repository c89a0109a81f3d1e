#include "store/shot_text.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "domain/base/text.h"
#include "store/json_list.h"
#include "store/internal/shot_text.h"

namespace tarnix {

namespace {

struct Word {
    std::string text;
    std::size_t characters = 0;
};

bool isWordCharacter(UChar32 first) {
    return first == '\'' || u_isUAlphabetic(first) || u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

icu::UnicodeString unicodeOf(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Characters, as the searches count them, are extended grapheme clusters.
std::unique_ptr<icu::BreakIterator> characters(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) throw Error("The text could not be read as words.");
    clusters->setText(text);
    return clusters;
}

std::size_t characterCount(std::string_view text) {
    const icu::UnicodeString unicode = unicodeOf(text);
    const std::unique_ptr<icu::BreakIterator> clusters = characters(unicode);
    std::size_t count = 0;
    for (clusters->first(); clusters->next() != icu::BreakIterator::DONE;) ++count;
    return count;
}

// Words are runs of characters whose first scalar is a letter, a number or
// the ASCII apostrophe.
std::vector<Word> wordsOf(std::string_view text) {
    const icu::UnicodeString unicode = unicodeOf(text);
    const std::unique_ptr<icu::BreakIterator> clusters = characters(unicode);
    std::vector<Word> words;
    Word word;
    for (int32_t start = clusters->first(), end = clusters->next(); end != icu::BreakIterator::DONE;
         start = end, end = clusters->next()) {
        if (isWordCharacter(unicode.char32At(start))) {
            unicode.tempSubStringBetween(start, end).toUTF8String(word.text);
            ++word.characters;
        } else if (word.characters > 0) {
            words.push_back(std::move(word));
            word = Word();
        }
    }
    if (word.characters > 0) words.push_back(std::move(word));
    return words;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// One shot's attribute writes with their statements prepared once for a
// whole batch of shots.
class AttributeWriter {
public:
    explicit AttributeWriter(Connection& conn)
        : number_(conn.prepare("INSERT INTO shot_attr (shot_id, key, num) VALUES (?, ?, ?) "
                               "ON CONFLICT(shot_id, key) DO UPDATE SET num = excluded.num")),
          text_(conn.prepare("INSERT INTO shot_attr (shot_id, key, text) VALUES (?, ?, ?) "
                             "ON CONFLICT(shot_id, key) DO UPDATE SET text = excluded.text")),
          oldText_(conn.prepare("SELECT text FROM shot_attr WHERE shot_id = ? AND key = 'text'")),
          removeEntry_(conn.prepare("INSERT INTO shot_text_fts(shot_text_fts, rowid, text) VALUES ('delete', ?, ?)")),
          addEntry_(conn.prepare("INSERT INTO shot_text_fts(rowid, text) VALUES (?, ?)")) {}

    void write(const ShotAttributes& attributes) {
        for (const auto& [key, number] : attributes.numbers) number_.run({attributes.shot, key, number});
        for (const auto& [key, text] : attributes.texts) {
            // The index is contentless: an entry goes only with the exact
            // text it was added with, so the old text is read first.
            if (key == "text") {
                oldText_.bind({attributes.shot});
                const std::optional<std::string> old = oldText_.step() ? oldText_.optionalText(0) : std::nullopt;
                oldText_.reset();
                if (old) removeEntry_.run({attributes.shot, *old});
                addEntry_.run({attributes.shot, text});
            }
            text_.run({attributes.shot, key, text});
        }
    }

private:
    Statement number_, text_, oldText_, removeEntry_, addEntry_;
};

} // namespace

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

std::int64_t deleteShotAttribute(StudioStore& store, const std::string& key) {
    StudioStore::Guard conn = store.connection();
    return conn->run("DELETE FROM shot_attr WHERE key = ?", {key});
}

std::map<std::string, std::unordered_map<ShotID, std::string>> shotTexts(StudioStore& store, const std::vector<std::string>& keys) {
    StudioStore::Guard conn = store.connection();
    std::map<std::string, std::unordered_map<ShotID, std::string>> texts;
    if (keys.empty()) return texts;
    Statement statement =
        conn->prepare("SELECT key, shot_id, text FROM shot_attr WHERE key IN (SELECT value FROM json_each(?))");
    statement.bind({jsonList(keys)});
    while (statement.step()) texts[statement.text(0)][ShotID(statement.int64(1))] = statement.text(2);
    return texts;
}

std::vector<ShotID> allShotIDs(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::vector<ShotID> ids;
    for (std::int64_t id : conn->firstColumnInts("SELECT id FROM shot")) ids.emplace_back(id);
    return ids;
}

std::vector<ClipID> videoClipsNotMoved(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::vector<ClipID> ids;
    for (std::int64_t id : conn->firstColumnInts(
             "SELECT DISTINCT s.clip_id FROM shot s JOIN clip c ON c.id = s.clip_id\n"
             "WHERE c.index_state = 'indexed' AND c.kind = 'video'\n"
             "  AND NOT EXISTS (SELECT 1 FROM shot_attr a WHERE a.shot_id = s.id AND a.key = 'moved')\n"
             "ORDER BY s.clip_id"))
        ids.emplace_back(id);
    return ids;
}

std::unordered_map<ShotID, double> searchShotText(StudioStore& store, std::string_view text) {
    StudioStore::Guard conn = store.connection();
    std::unordered_map<ShotID, double> ranks;
    const std::string expression = matchExpression(text);
    if (expression.empty()) return ranks;
    Statement statement = conn->prepare("SELECT rowid, bm25(shot_text_fts) FROM shot_text_fts WHERE shot_text_fts MATCH ?");
    statement.bind({expression});
    while (statement.step()) ranks[ShotID(statement.int64(0))] = statement.real(1);
    return ranks;
}

std::unordered_set<ShotID> shotTextMatches(StudioStore& store, std::string_view text) {
    StudioStore::Guard conn = store.connection();
    std::unordered_set<ShotID> shots;
    const std::string expression = matchExpression(text);
    if (expression.empty()) return shots;
    for (std::int64_t id : conn->firstColumnInts("SELECT rowid FROM shot_text_fts WHERE shot_text_fts MATCH ?", {expression}))
        shots.insert(ShotID(id));
    return shots;
}

const std::set<std::string, std::less<>>& stopWords() {
    static const std::set<std::string, std::less<>> words{
        "a",  "an", "the", "of",   "to",   "in",   "on",   "at",   "and",  "or",   "is",
        "are", "was", "it", "my",   "me",   "i",    "you",  "we",   "he",   "she",  "they",
        "this", "that", "with", "for", "from", "by", "as", "be", "so", "do"};
    return words;
}

std::vector<std::string> searchWords(std::string_view text) {
    const std::vector<Word> words = wordsOf(lowercased(text));
    std::vector<std::string> kept;
    for (const Word& word : words)
        if ((word.characters > 1 || containsCJK(word.text)) && !stopWords().contains(word.text)) kept.push_back(word.text);
    if (!kept.empty()) return kept;
    // A query of stop words alone still searches for them.
    for (const Word& word : words)
        if (word.characters > 1) kept.push_back(word.text);
    return kept;
}

bool containsCJK(std::string_view text) {
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
            (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F))
            return true;
    }
    return false;
}

std::string matchExpression(std::string_view text) {
    std::string expression;
    for (const std::string& word : searchWords(text)) {
        if (!expression.empty()) expression += " AND ";
        expression += '"';
        expression += replaceAll(word, "\"", "");
        expression += '"';
    }
    return expression;
}

std::string likeClauses(std::string_view column, std::size_t count) {
    std::string clauses;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) clauses += " AND ";
        clauses += std::string(column) + " LIKE ? ESCAPE '\\'";
    }
    return clauses;
}

std::string likeEscaped(std::string_view text) {
    std::string escaped = replaceAll(std::string(text), "\\", "\\\\");
    escaped = replaceAll(escaped, "%", "\\%");
    return replaceAll(escaped, "_", "\\_");
}

double likeRank(const std::vector<std::string>& words, std::string_view text) {
    std::size_t wordCharacters = 0;
    for (const std::string& word : words) wordCharacters += characterCount(word);
    const std::size_t textCharacters = characterCount(text);
    return -static_cast<double>(wordCharacters) / static_cast<double>(textCharacters < 2 ? 1 : textCharacters);
}

std::string likePattern(std::string_view word) {
    std::string pattern(1, '%');
    pattern += likeEscaped(word);
    pattern += '%';
    return pattern;
}

} // namespace tarnix
