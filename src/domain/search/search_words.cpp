/*
 * Cuts text into words on grapheme boundaries and keeps the ones worth searching for. searchWords
 * lower-cases the text and repairs its UTF-8 before wordsOf cuts it, then filters by length,
 * script and the stop list. The stop list is compared exactly, so its entries have to be lower
 * case.
 */
#include "domain/search/search_words.h"

#include <climits>

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include "domain/base/text.h"

namespace tarnix {

namespace {

struct Word {
    std::string text;
    std::size_t characters = 0;
};

UChar32 firstScalar(std::string_view character) {
    UChar32 c = 0;
    int32_t i = 0;
    // Just the first scalar is decoded, so a base letter decides for the combining marks in its
    // cluster.
    U8_NEXT(character.data(), i, static_cast<int32_t>(character.size()), c);
    return c;
}

bool isWordCharacter(UChar32 first) {
    // The numeric type also lets in signs such as ½, which are not alphabetic.
    return first == '\'' || u_isUAlphabetic(first) || u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::vector<Word> wordsOf(std::string_view text) {
    const std::vector<std::size_t> boundaries = graphemeBoundaries(text);
    std::vector<Word> words;
    Word word;
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        const std::string_view character = text.substr(boundaries[i], boundaries[i + 1] - boundaries[i]);
        if (isWordCharacter(firstScalar(character))) {
            word.text += character;
            ++word.characters;
        } else if (word.characters > 0) {
            words.push_back(std::move(word));
            // A moved-from word still holds its old count, so it is reset before the next run.
            word = Word();
        }
    }
    // A word that ends the text has no separator after it to store it.
    if (word.characters > 0) words.push_back(std::move(word));
    return words;
}

} // namespace

const std::set<std::string, std::less<>>& stopWords() {
    static const std::set<std::string, std::less<>> words{
        "a", "an",  "the", "of", "to",  "in",   "on",   "at",   "and",  "or",  "is",   "are", "was", "it", "my", "me",
        "i", "you", "we",  "he", "she", "they", "this", "that", "with", "for", "from", "by",  "as",  "be", "so", "do"};
    return words;
}

std::vector<std::string> searchWords(std::string_view text) {
    const std::vector<Word> words = wordsOf(validUTF8(lowercased(text)));
    std::vector<std::string> kept;
    for (const Word& word : words)
        if ((word.characters > 1 || containsCJK(word.text)) && !stopWords().contains(word.text))
            kept.push_back(word.text);
    // "to be or x" keeps nothing above and falls through to "to", "be" and "or"; a lone "x" gives
    // an empty result.
    if (!kept.empty()) return kept;
    // A query of stop words alone still searches for them.
    for (const Word& word : words)
        if (word.characters > 1) kept.push_back(word.text);
    return kept;
}

bool containsCJK(std::string_view text) {
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        // Ill-formed bytes decode to a negative value; U8_NEXT has already stepped past them, so
        // the scan goes on.
        if (c < 0) continue;
        // Script extensions, so that marks shared by kana (the long vowel
        // mark, the iteration marks) count as Japanese too.
        if (uscript_hasScript(c, USCRIPT_HAN) || uscript_hasScript(c, USCRIPT_HIRAGANA) ||
            uscript_hasScript(c, USCRIPT_KATAKANA))
            return true;
    }
    return false;
}

// The boundaries include both ends: "abc" has four of them and three characters.
std::size_t characterCount(std::string_view text) { return graphemeBoundaries(validUTF8(text)).size() - 1; }

} // namespace tarnix
