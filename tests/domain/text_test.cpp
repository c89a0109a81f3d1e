#include <gtest/gtest.h>

#include "domain/base/text.h"
#include "support/default_locale.h"

namespace tarnix {
namespace {

TEST(Text, WordRunsByUnicodeProperties) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(wordRuns("It's 4 o'clock", WordCharacters::letters), (Words{"It", "s", "o", "clock"}));
    EXPECT_EQ(wordRuns("It's 4 o'clock", WordCharacters::lettersAndNumbers), (Words{"It", "s", "4", "o", "clock"}));
    // A combining accent stays with its letter; after a blank it joins nothing.
    EXPECT_EQ(wordRuns("cafe\xCC\x81 \xCC\x81x", WordCharacters::letters), (Words{"cafe\xCC\x81", "x"}));
    EXPECT_EQ(wordRuns("\xE5\x9C\xB0\xE5\x9B\xBE-\xD9\xA3", WordCharacters::lettersAndNumbers),
              (Words{"\xE5\x9C\xB0\xE5\x9B\xBE", "\xD9\xA3"})); // Han letters, Arabic-Indic digit
    EXPECT_EQ(wordRuns("a\xFF"
                       "b",
                       WordCharacters::letters),
              (Words{"a", "b"})); // a byte that is not UTF-8 separates
}

// What another program sends is shown and logged without what could forge a
// line or turn the text around.
TEST(Text, ExcerptsOfForeignTextAreCleanAndShort) {
    struct Case {
        std::string text;
        std::string excerpt;
    };
    const Case cases[] = {
        {"Cutting Room", "Cutting Room"},
        {"line\nbreak\r\tand\x1b[31m", "linebreakand[31m"},
        {std::string("a\0b", 3), "ab"},
        {"evil\u202Egnp.exe\u2066\u200F", "evilgnp.exe"}, // bidirectional overrides and marks
        {"para\u2029graph\u2028", "paragraph"}, // Unicode's own line breaks
        {"caf\xC3\xA9 \xFF", "caf\xC3\xA9 \uFFFD"}, // kept letters, a stray byte marked
        {std::string(50, 'x'), std::string(40, 'x') + "\u2026"},
        {std::string(40, 'x') + "\n\n", std::string(40, 'x')}, // only hidden characters after: not cut
    };
    for (const Case& c : cases) EXPECT_EQ(excerpt(c.text), c.excerpt) << c.text;
    EXPECT_EQ(excerpt(std::string(1'000'000, 'y'), 5), "yyyyy\u2026");
    EXPECT_EQ(cleanedText("a\u202Eb\nc"), "abc");
}

TEST(Text, TypedNumbers) {
    EXPECT_EQ(numberFromText("2.5"), 2.5);
    EXPECT_EQ(numberFromText("0x10"), 16);
    EXPECT_EQ(numberFromText("+1e2"), 100);
    for (const char* text : {"", " 1", "1 ", "1,5", "1.5.", "--1"}) EXPECT_FALSE(numberFromText(text)) << text;
    EXPECT_FALSE(numberFromText(std::string_view("1\0"
                                                 "2",
                                                 3)));

    EXPECT_EQ(wholeNumberFromText("-42"), -42);
    EXPECT_EQ(wholeNumberFromText("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(wholeNumberFromText("-9223372036854775808"), INT64_MIN);
    for (const char* text : {"", "+", "9223372036854775808", "-9223372036854775809", "1.0", " 1"})
        EXPECT_FALSE(wholeNumberFromText(text)) << text;

    EXPECT_EQ(lowercased("\xC3\x89T\xC3\x89 ABC"), "\xC3\xA9t\xC3\xA9 abc");
}

TEST(Text, TrimmingTakesEveryBlankAndTab) {
    struct Case {
        std::string_view text;
        std::string_view trimmed;
    };
    const Case cases[] = {
        {" \t a b\n \t", "a b\n"}, // line breaks stay
        {" \t ", ""},
        {"\xC2\xA0wide\xE3\x80\x80", "wide"}, // U+00A0 and U+3000
        {"\xE2\x80\x83"
         "a\xC2\xA0"
         "b\xE2\x80\xAF",
         "a\xC2\xA0"
         "b"}, // U+2003, U+202F; inside stays
        {"\xE2\x80\x8Bzero", "\xE2\x80\x8Bzero"}, // U+200B is no blank
        {"caf\xC3\xA9\xC2\xA0", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(trimmedSpacesAndTabs(c.text), c.trimmed) << c.text;
}

TEST(Text, TrimmingWhitespaceTakesLineBreaksToo) {
    struct Case {
        std::string_view text;
        std::string_view trimmed;
    };
    const Case cases[] = {
        {" \t a b\n\r \t", "a b"},
        {"\n\xE2\x80\xA8Vows\xC2\x85", "Vows"}, // U+2028 and U+0085 are line breaks
        {"\xC2\xA0wide\nlines\xE3\x80\x80", "wide\nlines"},
        {"\xE2\x80\x8Bzero", "\xE2\x80\x8Bzero"}, // U+200B is no white space
        {"\n \n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(trimmedWhitespace(c.text), c.trimmed) << c.text;
}

TEST(Text, CountsInTheCurrentLocale) {
    {
        const testing::DefaultLocale english("en_US");
        EXPECT_EQ(countText(1234567), "1,234,567");
        EXPECT_EQ(countText(-1200), "-1,200");
        EXPECT_EQ(countedNoun(1, "clip", "clips"), "1 clip");
        EXPECT_EQ(countedNoun(0, "clip", "clips"), "0 clips");
        EXPECT_EQ(countedNoun(1200, "shot", "shots"), "1,200 shots");
    }
    const testing::DefaultLocale german("de_DE");
    EXPECT_EQ(countText(1200), "1.200");
}

} // namespace
} // namespace tarnix
