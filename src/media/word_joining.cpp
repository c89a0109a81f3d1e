/*
 * Joins transcript words with a space, or with nothing where a CJK scalar touches the boundary.
 * joinWords asks wordJoiner before each word, which looks at one scalar on either side.
 */
#include "media/word_joining.h"

#include <cstdint>

#include <unicode/utf8.h>

namespace tarnix {

namespace {

// A malformed sequence reads as U+FFFD, which is not CJK.
char32_t firstScalar(std::string_view text) {
    // The text must not be empty, because the macro reads a byte before it compares the offset
    // with the length; wordJoiner returns early for that case.
    std::int32_t offset = 0;
    UChar32 scalar = 0;
    U8_NEXT_OR_FFFD(reinterpret_cast<const std::uint8_t*>(text.data()), offset, static_cast<std::int32_t>(text.size()),
                    scalar);
    return static_cast<char32_t>(scalar);
}

char32_t lastScalar(std::string_view text) {
    auto offset = static_cast<std::int32_t>(text.size());
    UChar32 scalar = 0;
    U8_PREV_OR_FFFD(reinterpret_cast<const std::uint8_t*>(text.data()), 0, offset, scalar);
    return static_cast<char32_t>(scalar);
}

} // namespace

// Hangul syllables, from U+AC00, lie outside these ranges, so Korean words keep their spaces.
bool isCJK(char32_t scalar) {
    return (scalar >= 0x3000 && scalar <= 0x30FF) || (scalar >= 0x3400 && scalar <= 0x4DBF) ||
           (scalar >= 0x4E00 && scalar <= 0x9FFF) || (scalar >= 0xF900 && scalar <= 0xFAFF) ||
           (scalar >= 0xFF00 && scalar <= 0xFFEF) || (scalar >= 0x20000 && scalar <= 0x2FA1F);
}

std::string_view wordJoiner(std::string_view textSoFar, std::string_view nextWord) {
    if (textSoFar.empty() || nextWord.empty()) return {};
    if (isCJK(lastScalar(textSoFar)) || isCJK(firstScalar(nextWord))) return {};
    return " ";
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        // An empty word adds no space: "a", "" and "b" give "a b".
        text += wordJoiner(text, word);
        text += word;
    }
    return text;
}

} // namespace tarnix
