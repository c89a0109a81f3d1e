#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/search/search_words.h"

namespace tarnix {
namespace {

using Words = std::vector<std::string>;

TEST(SearchWords, KeepWordsThatCarryMeaning) {
    struct Case {
        std::string text;
        Words words;
    };
    const Case cases[] = {
        {"The Red Car", {"red", "car"}},
        {"to be or not to be", {"not"}},
        {"it is", {"it", "is"}},
        {"a b", {}},
        {"\xE6\x9D\xB1", {"\xE6\x9D\xB1"}}, // 東
        {"Don't\xE2\x80\x99stop", {"don't", "stop"}}, // a typographic apostrophe separates
        {"cafe\xCC\x81 x", {"cafe\xCC\x81"}}, // é decomposed is one character
        {"\xC3\x89t\xC3\xA9 2024!", {"\xC3\xA9t\xC3\xA9", "2024"}}, // Été
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(searchWords(c.text), c.words) << c.text;
}

TEST(SearchWords, ChineseAndJapaneseAreFoundByScript) {
    struct Case {
        const char* text;
        bool cjk;
    };
    const Case cases[] = {
        {"x\xE3\x81\x82", true}, // あ, Hiragana
        {"\xE3\x83\xBC", true}, // ー, the long vowel mark shared by both kana
        {"\xF0\xA0\x80\x80", true}, // U+20000, Han extension B
        {"\xEF\xA4\x80", true}, // U+F900, a compatibility ideograph
        {"\xED\x95\x9C", false}, // 한, Hangul
        {"caf\xC3\xA9", false},     {"\xFF\xFE", false}, // not UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(containsCJK(c.text), c.cjk) << c.text;
}

TEST(SearchWords, CharactersAreWhatAReaderCounts) {
    EXPECT_EQ(characterCount("cafe\xCC\x81"), 4u); // e and its accent are one
    EXPECT_EQ(characterCount("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5"), 1u); // a flag of two scalars
    EXPECT_EQ(characterCount(""), 0u);
}

} // namespace
} // namespace tarnix
