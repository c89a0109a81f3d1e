/*
 * Checks how language identifiers are cut to their base, named in the current locale and reported
 * in errors, and how transcribed words are joined into text. The two halves meet in languages such
 * as Japanese, whose words are joined without spaces. The tests that expect names in words set a
 * locale first, as those texts change with it.
 */
#include <gtest/gtest.h>

#include "media/speech_language.h"
#include "media/word_joining.h"
#include "support/default_locale.h"

namespace tarnix {
namespace {

TEST(SpeechLanguage, BaseIsTheFirstPieceLowerCased) {
    struct Case {
        const char* identifier;
        const char* base;
    };
    // Both - and _ separate pieces, and empty pieces at the front are skipped, so "-de-DE" gives
    // "de". With nothing but separators the base is empty.
    const Case cases[] = {
        {"en-US", "en"},  {"zh-Hans-CN", "zh"}, {"pt_BR", "pt"}, {"FR", "fr"}, {"auto", "auto"},
        {"-de-DE", "de"}, {"__ja", "ja"},       {"", ""},        {"--", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SpeechLanguage::base(c.identifier), c.base) << c.identifier;
    EXPECT_TRUE(SpeechLanguage::sameLanguage("en-GB", "EN_us"));
    EXPECT_FALSE(SpeechLanguage::sameLanguage("en-GB", "fr-FR"));
}

TEST(SpeechLanguage, NamesFollowTheCurrentLocale) {
    testing::DefaultLocale english("en_US");
    EXPECT_EQ(SpeechLanguage::displayName("fr-FR"), "French (France)");
    EXPECT_EQ(SpeechLanguage::displayName("ja_JP"), "Japanese (Japan)");
    // An identifier with no known name comes back as it was given, not as an empty text.
    EXPECT_EQ(SpeechLanguage::displayName("qq-ZZ"), "qq-ZZ");
    EXPECT_EQ(SpeechLanguage::displayName("qq-ZZ-x"), "qq-ZZ-x");
    EXPECT_EQ(SpeechLanguage::displayName(""), "");
    // The same identifier now gives a German name, so a name must not be cached across a change of
    // locale.
    testing::DefaultLocale german("de_DE");
    EXPECT_EQ(SpeechLanguage::displayName("fr-FR"), "Französisch (Frankreich)");
}

TEST(SpeechLanguage, ErrorsSayWhichLanguage) {
    testing::DefaultLocale english("en_US");
    // This error shows the raw identifier, whereas noRoomForLanguage shows the display name and
    // uses the identifier only if there is none, as for "qq".
    const SpeechLanguageError unknown = SpeechLanguageError::unknownLanguage("xx_YY");
    EXPECT_STREQ(unknown.what(), "xx_YY is not a language this computer can transcribe");
    EXPECT_EQ(unknown.kind(), SpeechLanguageError::Kind::unknownLanguage);
    EXPECT_STREQ(SpeechLanguageError::noRoomForLanguage("de-DE").what(),
                 "Five speech languages are in use; choose one of them, or set a project back to its default, "
                 "before adding German (Germany)");
    EXPECT_STREQ(SpeechLanguageError::noRoomForLanguage("qq").what(),
                 "Five speech languages are in use; choose one of them, or set a project back to its default, "
                 "before adding qq");
}

TEST(SpeechLanguage, StatusTextsRoundTrip) {
    using Status = SpeechLanguageOption::Status;
    for (Status status : {Status::installed, Status::download, Status::unsupported})
        EXPECT_EQ(speechLanguageStatusFromText(toText(status)), status);
    EXPECT_EQ(toText(Status::download), "download");
    // The match is by exact case; an unknown text gives nullopt and not a default status.
    EXPECT_EQ(speechLanguageStatusFromText("Installed"), std::nullopt);
}

TEST(WordJoining, SpacesOnlyBetweenWordsThatAreNotCJK) {
    struct Case {
        std::vector<std::string> words;
        const char* joined;
    };
    // A CJK character on either side of the gap is enough to drop the space. Empty words are
    // skipped altogether, so "hello", "", "world" gets one space and not two, and an empty first
    // word leaves none in front.
    const Case cases[] = {
        {{"hello", "world"}, "hello world"},
        {{"東京", "タワー"}, "東京タワー"},
        {{"東京", "Tower"}, "東京Tower"}, // the Latin word after Japanese takes no space
        {{"Tokyo", "タワー"}, "Tokyoタワー"},
        {{"hello", "", "world"}, "hello world"},
        {{"", "hello"}, "hello"},
        {{"model", "\xEF\xBC\xA1"}, "model\xEF\xBC\xA1"}, // U+FF21, fullwidth A
        {{"model", "\xEF\xBF\xB0x"}, "model \xEF\xBF\xB0x"}, // U+FFF0 is past the fullwidth forms
        {{"see", "\xF0\xA0\x80\x80"}, "see\xF0\xA0\x80\x80"}, // U+20000
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(joinWords(c.words), c.joined) << c.joined;
    // With an empty word on either side there is nothing to separate.
    EXPECT_EQ(wordJoiner("", "word"), "");
    EXPECT_EQ(wordJoiner("word", ""), "");
}

TEST(WordJoining, CJKRangesEndWhereTheTableEnds) {
    struct Case {
        char32_t scalar;
        bool cjk;
    };
    // Both edges of a range are tried along with a neighbour outside it: 0x3000 and 0x30FF are in,
    // 0x2FFF and 0x3100 are out. A bound that is off by one fails here.
    const Case cases[] = {
        {0x2FFF, false},  {0x3000, true},  {0x30FF, true},  {0x3100, false},  {0x3400, true},
        {0x4DBF, true},   {0x4DC0, false}, {0x4E00, true},  {0x9FFF, true},   {0xA000, false},
        {0xF900, true},   {0xFAFF, true},  {0xFF00, true},  {0xFFEF, true},   {0xFFF0, false},
        {0x1FFFF, false}, {0x20000, true}, {0x2FA1F, true}, {0x2FA20, false}, {'A', false},
    };
    // The cast prints the scalar as a hex number; C++20 deletes the operator that would stream a
    // char32_t to a narrow stream.
    for (const Case& c : cases) EXPECT_EQ(isCJK(c.scalar), c.cjk) << std::hex << static_cast<std::uint32_t>(c.scalar);
}

} // namespace
} // namespace tarnix
