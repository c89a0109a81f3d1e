/*
 * Turns a free-form shot list into BriefLine values, one for each distinct moment. parse walks the
 * lines in order and carries the current part of the day from heading to heading. Any other line
 * loses its list marks, then its count, then the known people, and what remains decides whether it
 * is about speech and what its search query says. A line that matches a moment already on the
 * sheet takes over that moment's query and chapter. Names are compared through normal on both
 * sides, and text is handled as code points wherever characters are classified.
 */
#include "domain/coverage/brief.h"

#include <algorithm>
#include <map>
#include <set>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix::Brief {

namespace {

// A leading one of these is removed even without a space after it, so "-Cake" and "> Cake" both
// become "Cake".
const std::u32string bullets = U"-*+\u2022\u2023\u25E6\u00B7\u2013\u2014\u2043\u25AA\u25CF>";
const std::u32string numberMarks = U".):";
const std::u32string trailingMarks = U".,;-\u2013\u2014";
constexpr std::string_view queryTrim = ",;.:!?";
// Stands in for a person's name while findPeople works. The length is given because a view made
// from the literal alone would end at the NUL and be empty.
constexpr std::string_view placeholder{"\0", 1};

// The keys of two words are found by joining the first two words of a line with one space, so they
// have to be written with exactly one.
const std::map<std::string, std::int64_t, std::less<>>& numberWords() {
    static const std::map<std::string, std::int64_t, std::less<>> table{
        {"one", 1},     {"two", 2},     {"three", 3},    {"four", 4},  {"five", 5},
        {"six", 6},     {"seven", 7},   {"eight", 8},    {"nine", 9},  {"ten", 10},
        {"eleven", 11}, {"twelve", 12}, {"a couple", 2}, {"a few", 3}, {"several", 4}};
    return table;
}

// Entries are lower case because isSpoken looks up lowered words. It tries the singular too, so a
// regular plural such as "toasts" needs no entry.
const std::set<std::string, std::less<>>& spokenWords() {
    static const std::set<std::string, std::less<>> table{
        "toast", "speech",       "vow",         "vows",      "reading",  "says",     "saying",       "said",
        "talk",  "talking",      "interview",   "answer",    "story",    "sermon",   "announcement", "quote",
        "bite",  "soundbite",    "message",     "thank",     "thanks",   "blessing", "eulogy",       "welcome",
        "intro", "introduction", "testimonial", "monologue", "toasting", "pitch",    "presentation"};
    return table;
}

// Dropped from the front of a name by normal, so "our cake" and "the cake" share a key.
const std::set<std::string, std::less<>> leadingWords{"the", "a", "an", "our", "some", "all", "any"};
const std::set<std::string, std::less<>> connectors{"and", "&", "+", "with", "plus"};

// Bytes that are not UTF-8 read as U+FFFD.
std::u32string codePoints(std::string_view text) {
    const auto unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::u32string result;
    // moveIndex32 steps over a whole code point, so a character stored as two UTF-16 units gives
    // one element, not two.
    for (std::int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1))
        result.push_back(static_cast<char32_t>(unicode.char32At(i)));
    return result;
}

std::string utf8(std::u32string_view text) {
    std::string result;
    icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()), static_cast<std::int32_t>(text.size()))
        .toUTF8String(result);
    return result;
}

// Combining marks count as letters. Otherwise normal would put a space in place of the accent in
// an "e" followed by U+0301 and break the word in two.
bool isLetter(char32_t c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0; }
bool isNumber(char32_t c) { return (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0; }
bool isPunctuation(char32_t c) { return (U_GET_GC_MASK(c) & U_GC_P_MASK) != 0; }
bool isWhitespace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

} // namespace

bool hasLetterOrNumber(std::string_view text) {
    const auto points = codePoints(text);
    return std::any_of(points.begin(), points.end(), [](char32_t c) { return isLetter(c) || isNumber(c); });
}

namespace {

// Split at runs of any white space, line breaks included.
std::vector<std::string> whitespaceTokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::u32string token;
    for (const char32_t c : codePoints(text)) {
        if (!isWhitespace(c)) {
            token.push_back(c);
        } else if (!token.empty()) {
            tokens.push_back(utf8(token));
            token.clear();
        }
    }
    if (!token.empty()) tokens.push_back(utf8(token));
    return tokens;
}

// Empty pieces are dropped, so "a//b" split at '/' gives "a" and "b", and an empty text gives no
// tokens. When no separator is left, end is the text's size and begin moves past it, which ends
// the loop.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> tokens;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const auto end = std::min(text.find(separator, begin), text.size());
        if (end > begin) tokens.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return tokens;
}

std::string join(const std::vector<std::string>& tokens, std::string_view separator) {
    std::string result;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) result += separator;
        result += tokens[i];
    }
    return result;
}

std::string replaced(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// A number outside the range counts as no number at all and is not clamped, so in "Guests x80" the
// "x80" stays part of the name.
std::optional<std::int64_t> countFrom1To50(std::optional<std::int64_t> count) {
    return count && *count >= 1 && *count <= 50 ? count : std::nullopt;
}

bool startsWithAny(std::u32string_view text, std::initializer_list<std::u32string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](auto prefix) { return text.starts_with(prefix); });
}

// One pass of list-mark removal; false when the line starts with none.
bool stripOneMark(std::u32string& line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == U' ' || line[i] == U'\t')) ++i;
    if (i < line.size() && bullets.find(line[i]) != std::u32string::npos) {
        line.erase(0, i + 1);
        return true;
    }
    // This view points into line, so it must not be used once line has been erased from.
    const std::u32string_view rest = std::u32string_view(line).substr(i);
    if (startsWithAny(rest, {U"[ ]", U"[x]", U"[X]", U"[]"})) {
        line.erase(0, i + rest.find(U']') + 1);
        return true;
    }
    std::size_t j = i;
    const bool paren = j < line.size() && line[j] == U'(';
    if (paren) ++j;
    const std::size_t digitsStart = j;
    while (j < line.size() && line[j] >= U'0' && line[j] <= U'9') ++j;
    const std::size_t digits = j - digitsStart;
    // A list number has one to three digits and something after them. "2024. Cake" keeps its year,
    // and a line that is just "12" is left alone.
    if (digits < 1 || digits > 3 || j >= line.size()) return false;
    const char32_t mark = line[j];
    // A dash may close a bare number, as in "3- Cake", but not one opened by a parenthesis.
    if (numberMarks.find(mark) == std::u32string::npos && (paren || mark != U'-')) return false;
    // The mark has to be followed by a blank or the end of the line. This keeps "10:30 toast"
    // whole, because the colon is followed by a 3.
    if (j + 1 < line.size() && line[j + 1] != U' ' && line[j + 1] != U'\t') return false;
    line.erase(0, j + 1);
    return true;
}

} // namespace

std::vector<std::string> lines(std::string_view text) {
    std::string unified;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The '\r' of a "\r\n" pair is skipped and a lone '\r' becomes '\n', so all three kinds of
        // line break end up as one.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        unified.push_back(text[i] == '\r' ? '\n' : text[i]);
    }
    std::vector<std::string> result;
    std::size_t begin = 0;
    for (std::size_t end; (end = unified.find('\n', begin)) != std::string::npos; begin = end + 1)
        result.push_back(unified.substr(begin, end - begin));
    // What follows the last break is added even when empty, so the result holds at least one line.
    result.push_back(unified.substr(begin));
    return result;
}

bool hasSeveralLines(std::string_view text) {
    const auto all = lines(text);
    return std::count_if(all.begin(), all.end(),
                         [](const std::string& line) { return !trimmedWhitespace(line).empty(); }) > 1;
}

std::string stripMarks(std::string_view line) {
    auto points = codePoints(line);
    // Marks can be stacked, so passes repeat until one finds nothing: "- [ ] 3. Toast" loses "-",
    // then "[ ]", then "3.". Each successful pass erases at least one character, which is why the
    // loop ends.
    while (stripOneMark(points)) {}
    return std::string(trimmedWhitespace(utf8(points)));
}

std::optional<std::string> heading(std::string_view line) {
    // A line of nothing but '#' is a heading with empty text. It matches no chapter, and so ends
    // the current part in parse.
    if (line.starts_with('#'))
        return std::string(trimmedWhitespace(line.substr(std::min(line.find_first_not_of('#'), line.size()))));
    // Marks come off before the colon test, so "- Ceremony:" is a heading too.
    const std::string stripped = stripMarks(line);
    for (const std::string_view colon : {std::string_view(":"), std::string_view("\uFF1A")})
        if (std::string_view(stripped).ends_with(colon))
            return std::string(trimmedWhitespace(std::string_view(stripped).substr(0, stripped.size() - colon.size())));
    // From here only a line in capitals can be a heading, and a marked line is refused: "- CAKE"
    // is a moment. The comparison also fails on outer white space, so callers pass the line
    // trimmed.
    if (stripped != line) return std::nullopt;
    std::size_t letters = 0;
    for (const char32_t c : codePoints(line)) {
        if (!isLetter(c)) continue;
        ++letters;
        // Marks carry no case of their own; they go with their letter.
        if ((U_GET_GC_MASK(c) & U_GC_L_MASK) && !u_isUUppercase(static_cast<UChar32>(c))) return std::nullopt;
    }
    // Three letters are the least, so "DJ" stays a moment while "CAKE" is a heading. Digits and
    // punctuation are ignored, and letters of a script without case fail the test above.
    return letters > 2 ? std::optional<std::string>(line) : std::nullopt;
}

std::optional<std::string> chapter(std::string_view heading, const std::vector<ChapterDefinition>& chapters) {
    const std::string h = normal(heading);
    if (h.empty()) return std::nullopt;
    // An exact match on the name or key is tried against all chapters before the looser search, so
    // an earlier chapter whose name is merely contained in the heading cannot win over it.
    for (const auto& definition : chapters)
        if (normal(definition.name) == h || normal(replaced(definition.key, '-', ' ')) == h) return definition.key;
    // The spaces around both sides make the search match whole words: a chapter "Party" is found
    // in "evening party" but not in "afterparty".
    const std::string padded = " " + h + " ";
    for (const auto& definition : chapters) {
        const std::string name = normal(definition.name);
        if (!name.empty() && padded.find(" " + name + " ") != std::string::npos) return definition.key;
    }
    return std::nullopt;
}

// Reads "x3", "3x", "×3" and the same in parentheses. A bare "3" is no count, because it may
// belong to the name, as in "3 tier cake". The range is left to the caller.
std::optional<std::int64_t> countToken(std::string_view token) {
    std::string t = lowercased(token);
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
    const std::string_view text = t;
    for (const std::string_view marker : {std::string_view("x"), std::string_view("\u00D7")}) {
        if (text.starts_with(marker) && text.size() > marker.size())
            if (const auto count = wholeNumberFromText(text.substr(marker.size()))) return count;
        if (text.ends_with(marker) && text.size() > marker.size())
            if (const auto count = wholeNumberFromText(text.substr(0, text.size() - marker.size()))) return count;
    }
    return std::nullopt;
}

std::pair<std::string, std::optional<std::int64_t>> splitCount(std::string_view line) {
    auto tokens = split(line, ' ');
    std::optional<std::int64_t> count;
    if (tokens.empty()) return {std::string(line), std::nullopt};
    // The end of the line is tried before its start, and only one count is taken: "3x rings x2"
    // gives 2 and leaves "3x rings". A line that is just "x3" leaves an empty name, which parse
    // skips.
    if ((count = countFrom1To50(countToken(tokens.back())))) {
        tokens.pop_back();
    } else if ((count = countFrom1To50(countToken(tokens.front())))) {
        tokens.erase(tokens.begin());
    } else {
        std::vector<std::string> lower;
        for (const auto& token : tokens) lower.push_back(lowercased(token));
        const auto numberWord = [](const std::string& word) -> std::optional<std::int64_t> {
            const auto found = numberWords().find(word);
            return found == numberWords().end() ? std::nullopt : std::optional(found->second);
        };
        // "a couple of rings" gives 2 and "rings". The size tests ensure that at least one word is
        // left after "of".
        if (lower.size() >= 4 && lower[2] == "of" && (count = countFrom1To50(numberWord(lower[0] + " " + lower[1])))) {
            tokens.erase(tokens.begin(), tokens.begin() + 3);
        } else if (lower.size() >= 3 && lower[1] == "of") {
            const auto first = numberWord(lower[0]);
            // Before "of" a bare number does count, so "5 of the guests" gives 5 and "the guests".
            if ((count = countFrom1To50(first ? first : wholeNumberFromText(lower[0]))))
                tokens.erase(tokens.begin(), tokens.begin() + 2);
        }
    }
    // Without a count the line goes back as it came, spacing included; with one, the remaining
    // words are joined by single spaces.
    if (!count) return {std::string(line), std::nullopt};
    return {join(tokens, " "), count};
}

std::string clean(std::string_view text) {
    std::u32string points = codePoints(join(whitespaceTokens(text), " "));
    while (!points.empty() && trailingMarks.find(points.back()) != std::u32string::npos) points.pop_back();
    // Trimmed again because taking the dash off "Cake -" uncovers a space.
    return std::string(trimmedWhitespace(utf8(points)));
}

std::string singular(std::string_view word) {
    // Words of fewer than four characters stay whole, so "bus" keeps its s. Code points are
    // counted, since an accented letter takes more than one byte.
    if (codePoints(word).size() < 4) return std::string(word);
    if (word.ends_with("ies")) return std::string(word.substr(0, word.size() - 3)) + "y";
    // The two letters "es" go: "dresses" becomes "dress" and "dishes" becomes "dish". This has to
    // precede the plain s rule, which would leave "dresse".
    if (word.ends_with("sses") || word.ends_with("ches") || word.ends_with("shes"))
        return std::string(word.substr(0, word.size() - 2));
    if (word.ends_with('s') && !word.ends_with("ss") && !word.ends_with("us"))
        return std::string(word.substr(0, word.size() - 1));
    return std::string(word);
}

std::string normal(std::string_view text) {
    // Lower case comes first, because the leading words and the plural endings are compared in
    // lower case.
    auto points = codePoints(lowercased(text));
    for (auto& c : points)
        if (!isLetter(c) && !isNumber(c)) c = U' ';
    auto tokens = split(utf8(points), ' ');
    // The last token is never dropped, so a name that is only "All" still has a key. "Our
    // Cake-Cutting" becomes "cake cutting".
    std::size_t first = 0;
    while (tokens.size() - first >= 2 && leadingWords.contains(tokens[first])) ++first;
    tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(first));
    for (auto& token : tokens) token = singular(token);
    return join(tokens, " ");
}

std::vector<std::string> personKeys(const std::vector<std::string>& names) {
    std::vector<std::string> keys;
    for (const auto& name : names) {
        // Commas turn into blanks and runs of blanks into one space, so split in findPeople gets
        // back exactly the words of the name.
        auto key = join(whitespaceTokens(replaced(lowercased(name), ',', ' ')), " ");
        if (!key.empty()) keys.push_back(std::move(key));
    }
    // The number of spaces stands for the number of words. The sort is stable, so names of equal
    // length keep their stored order.
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), ' ') > std::count(b.begin(), b.end(), ' ');
    });
    return keys;
}

std::vector<Word> words(std::string_view name) {
    std::vector<Word> result;
    for (const auto& token : whitespaceTokens(name)) {
        auto points = codePoints(token);
        // Apostrophes are kept here even at the ends, because the possessive test below needs
        // them.
        const auto stripped = [](char32_t c) { return isPunctuation(c) && c != U'\'' && c != U'\u2019'; };
        while (!points.empty() && stripped(points.front())) points.erase(points.begin());
        while (!points.empty() && stripped(points.back())) points.pop_back();
        std::string t = utf8(points);
        const std::string lower = lowercased(t);
        // "Anna's" becomes "anna" and "parents'" becomes "parents", with either apostrophe. The
        // size test keeps a token that is only an ending from being emptied.
        for (const std::string_view ending : {"'s", "\u2019s", "'", "\u2019"})
            if (lower.ends_with(ending) && t.size() > ending.size()) {
                t.resize(t.size() - ending.size());
                break;
            }
        auto lowered = lowercased(t);
        // A token of punctuation alone, such as a dash between words, gives no word. The token
        // itself is stored unchanged, so query can still show "bride's" as written.
        if (!lowered.empty()) result.push_back(Word{token, std::move(lowered)});
    }
    return result;
}

std::vector<std::string> findPeople(std::vector<Word>& words, const std::vector<std::string>& keys) {
    std::vector<std::pair<std::size_t, std::string>> found;
    // The longer keys have to come first, as personKeys sorts them. Each key is matched at its
    // first place only.
    for (const auto& key : keys) {
        const auto parts = split(key, ' ');
        if (parts.empty() || parts.size() > words.size()) continue;
        for (std::size_t p = 0; p + parts.size() <= words.size(); ++p) {
            const bool match =
                std::equal(parts.begin(), parts.end(), words.begin() + static_cast<std::ptrdiff_t>(p),
                           [](const std::string& part, const Word& word) { return part == word.lowered; });
            if (!match) continue;
            found.emplace_back(p, key);
            const auto begin = words.begin() + static_cast<std::ptrdiff_t>(p);
            words.erase(begin, begin + static_cast<std::ptrdiff_t>(parts.size()));
            // A name shrinks to one placeholder instead of vanishing, so the words on either side
            // do not become neighbours and match another key by accident. The place is counted
            // from p again because erase invalidates begin.
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(p),
                         Word{std::string(placeholder), std::string(placeholder)});
            break;
        }
    }
    if (found.empty()) return {};

    // The bounds test is needed because the loop below also asks about i + 1, which lies past the
    // end for the last word.
    const auto isPlaceholder = [&](std::size_t i) { return i < words.size() && words[i].lowered == placeholder; };
    std::vector<Word> kept;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (isPlaceholder(i)) continue;
        // A connector goes only when it touches a name: "dance with Anna" leaves "dance", while
        // "cake and flowers" keeps its "and".
        if (connectors.contains(words[i].lowered) && ((i > 0 && isPlaceholder(i - 1)) || isPlaceholder(i + 1)))
            continue;
        kept.push_back(words[i]);
    }
    words = std::move(kept);

    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> people;
    // A person stored twice, or under two spellings with the same key, is listed once.
    for (const auto& [position, key] : found)
        if (std::find(people.begin(), people.end(), key) == people.end()) people.push_back(key);
    return people;
}

bool isSpoken(const std::vector<Word>& words) {
    // "says" is in the table but its singular "say" is not: the word as
    // written counts too.
    return std::any_of(words.begin(), words.end(), [](const Word& word) {
        return spokenWords().contains(singular(word.lowered)) || spokenWords().contains(word.lowered);
    });
}

std::string filter(std::string_view attribute, const std::vector<std::string>& values) {
    std::string value = join(values, ",");
    // One pair of quotes goes around the whole list, not each value: "anna smith" and "ben" give
    // speaker:"anna smith,ben".
    if (value.find(' ') != std::string::npos) value = "\"" + value + "\"";
    return std::string(attribute) + ":" + value;
}

std::string query(const std::vector<Word>& words, const std::vector<std::string>& people, bool spoken) {
    std::vector<std::string> parts;
    for (const auto& word : words) {
        const auto begin = word.text.find_first_not_of(queryTrim);
        // A word made only of these characters adds nothing to the query. Past this test,
        // find_last_not_of is sure to find a character.
        if (begin == std::string::npos) continue;
        const auto end = word.text.find_last_not_of(queryTrim);
        parts.push_back(word.text.substr(begin, end - begin + 1));
    }
    // Speakers share one filter, while people merely seen get one each: "toast" with anna and ben
    // gives "toast speaker:anna,ben", and "cake" gives "cake person:anna person:ben".
    if (spoken && !people.empty()) {
        parts.push_back(filter("speaker", people));
    } else if (spoken) {
        parts.emplace_back("speech:yes");
    } else {
        for (const auto& person : people) parts.push_back(filter("person", {person}));
    }
    return join(parts, " ");
}

std::string capitalized(std::string_view name) {
    const auto points = codePoints(name);
    if (points.empty() || !u_isULowercase(static_cast<UChar32>(points.front()))) return std::string(name);
    std::string first;
    // The root locale keeps the result independent of the machine's language, where a Turkish one
    // would turn "i" into a dotted capital. The result can be longer than one character: "ß"
    // becomes "SS".
    icu::UnicodeString(static_cast<UChar32>(points.front())).toUpper(icu::Locale::getRoot()).toUTF8String(first);
    return first + utf8(std::u32string_view(points).substr(1));
}

std::vector<BriefLine> parse(std::string_view text, const Context& context) {
    const auto keys = personKeys(context.people);
    std::optional<std::string> part;
    std::set<std::string> seen;
    std::vector<BriefLine> result;
    for (const auto& line : lines(text)) {
        const std::string t(trimmedWhitespace(line));
        if (t.empty()) continue;
        if (const auto head = heading(t)) {
            // A heading that matches no chapter clears the part, so the lines under it do not fall
            // to the previous one.
            part = chapter(*head, context.chapters);
            continue;
        }
        // Marks go first, because a list number would hide a count at the start: "2) 3x rings" is
        // read as "3x rings" and gives 3.
        const auto [rest, limit] = splitCount(stripMarks(t));
        const std::string name = clean(rest);
        if (name.empty() || !hasLetterOrNumber(name)) continue;

        auto lineWords = words(name);
        // findPeople also takes the names out of lineWords, so isSpoken and query have to run
        // after it to see only the other words.
        auto people = findPeople(lineWords, keys);
        const bool spoken = isSpoken(lineWords);
        const std::string key = normal(name);
        // The first of several like lines wins. Neither count nor chapter is part of this key, so
        // "Cake x2" and "the cakes" are one moment, even under different headings.
        if (!seen.insert(key + "|" + join(people, ",")).second) continue;

        const Moment* target = nullptr;
        if (!key.empty())
            for (const auto& moment : context.moments) {
                const auto keyParts = split(moment.key, '/');
                // The last piece of a moment's key counts as a second name:
                // "reception/first-dance" is matched by "First dances".
                const bool match = normal(moment.name) == key ||
                                   (!keyParts.empty() && normal(replaced(keyParts.back(), '-', ' ')) == key);
                // A moment with pack set is passed over when the line names people, since folding
                // would put the moment's own query in place of the one built with their names.
                if (match && !(moment.pack && !people.empty())) {
                    target = &moment;
                    break;
                }
            }

        // people is moved from here, so the query below reads brief.people.
        BriefLine brief{capitalized(name), {}, part, limit, std::move(people), spoken, std::nullopt};
        if (target) {
            brief.query = target->query;
            // The moment's chapter replaces the one from the heading above the line.
            brief.chapter = target->chapter;
            brief.fold = target->key;
        } else {
            brief.query = query(lineWords, brief.people, spoken);
        }
        result.push_back(std::move(brief));
    }
    return result;
}

} // namespace tarnix::Brief

namespace tarnix {

MomentPolicy BriefLine::policy() const {
    const auto named = static_cast<std::int64_t>(people.size());
    MomentPolicy result;
    // A count in the line wins. Otherwise the limit is 6, raised to the number of people when a
    // spoken line names more: eight speakers give 8, three give 6.
    result.limit = limit ? *limit : (spoken && named > 6 ? named : 6);
    result.utterance = spoken;
    // With a single speaker there is nothing to divide by person, so this needs two names.
    result.perSpeaker = spoken && named >= 2;
    return result;
}

} // namespace tarnix

std::size_t std::hash<tarnix::BriefLine>::operator()(const tarnix::BriefLine& line) const noexcept {
    std::size_t seed = std::hash<std::string>{}(line.name);
    tarnix::hashCombine(seed, std::hash<std::string>{}(line.query));
    tarnix::hashCombine(seed, tarnix::hashOptional(line.chapter));
    tarnix::hashCombine(seed, tarnix::hashOptional(line.limit));
    // The people are mixed in one by one in order, which agrees with ==, where the same names in
    // another order make a different line.
    for (const auto& person : line.people) tarnix::hashCombine(seed, std::hash<std::string>{}(person));
    tarnix::hashCombine(seed, std::hash<bool>{}(line.spoken));
    tarnix::hashCombine(seed, tarnix::hashOptional(line.fold));
    return seed;
}

std::size_t std::hash<tarnix::Brief::Word>::operator()(const tarnix::Brief::Word& word) const noexcept {
    // Both fields go in, as == compares both: "Cake," and "cake" share a lowered form but are
    // different words.
    std::size_t seed = std::hash<std::string>{}(word.text);
    tarnix::hashCombine(seed, std::hash<std::string>{}(word.lowered));
    return seed;
}
