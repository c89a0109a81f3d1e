/*
 * Formats, compares, trims, parses and measures UTF-8 text, mostly by Unicode rules through ICU.
 * Equality and hashing both rest on canonicalForm, with a shortcut for pure ASCII, so that texts
 * that compare equal also hash equal. The scanning functions step through code points with ICU's
 * macros, which move a byte offset and give a negative value for malformed bytes. Between calls
 * the code keeps only a C locale for reading numbers and one break iterator per thread.
 */
#include "domain/base/text.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/numfmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include "domain/base/hashing.h"

namespace tarnix {

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The first vsnprintf uses up its argument list, so the second needs a copy taken beforehand.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // The extra one is for the closing zero, which lands on the string's own terminator: "abc" has
    // size 3 and a limit of 4. An error or an empty result skips this and leaves the string empty.
    if (length > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, again);
    va_end(again);
    return out;
}

namespace {

bool isAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

const icu::Normalizer2& nfc() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    // ICU's NFC data is built into the library; it cannot be missing.
    if (U_FAILURE(status) || normalizer == nullptr) throw std::runtime_error("ICU has no NFC normalizer");
    // ICU owns the instance, so it goes out by reference and must not be deleted.
    return *normalizer;
}

} // namespace

std::string canonicalForm(std::string_view text) {
    // ASCII is already in NFC, so it needs no trip through UTF-16.
    if (isAscii(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString normal = nfc().normalize(source, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    normal.toUTF8String(out);
    return out;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Two different ASCII texts cannot be equivalent. One ASCII side alone proves nothing: the
    // Kelvin sign U+212A normalizes to a plain K.
    if (isAscii(a) && isAscii(b)) return false;
    return canonicalForm(a) == canonicalForm(b);
}

// Both branches must agree for equal texts. They do, because the standard hashes a string and a
// string_view of the same content alike: U+212A is normalized to K and then hashes as K does.
std::size_t canonicalHash(std::string_view text) {
    if (isAscii(text)) return std::hash<std::string_view>{}(text);
    return std::hash<std::string>{}(canonicalForm(text));
}

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Both are present or both absent by now, so checking one is enough before reading the two.
    return !a || canonicallyEqual(*a, *b);
}

std::size_t hashText(const std::optional<std::string>& text) { return text ? canonicalHash(*text) : absentHash; }

bool canonicallyEqualAll(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Given both ends, std::equal also compares the lengths, so a list does not equal a longer one
    // that begins with it.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return canonicallyEqual(x, y); });
}

std::size_t canonicalHashAll(const std::vector<std::string>& texts) {
    // Starts from the count, so an empty list hashes to 0.
    std::size_t seed = texts.size();
    for (const auto& text : texts) hashCombine(seed, canonicalHash(text));
    return seed;
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::string countText(std::int64_t count) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(status));
    // Without a formatter the count still comes out, as plain digits without grouping.
    if (U_FAILURE(status) || !formatter) return std::to_string(count);
    icu::UnicodeString text;
    formatter->format(static_cast<int64_t>(count), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string countedNoun(std::int64_t count, std::string_view one, std::string_view many) {
    std::string text = countText(count);
    text += ' ';
    text += count == 1 ? one : many;
    return text;
}

namespace {

// Unicode files the tab under control characters, not space separators, so it needs a test of its
// own.
bool isBlankOrTab(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

// Moves start forward over the characters that drops accepts, then end backward, and answers a
// view into the caller's bytes, valid only as long as they are. For two blanks, a two-byte é and
// one blank, start stops at 2 and end at 4. A text of nothing but dropped characters gives an
// empty view.
std::string_view trimmedWhile(std::string_view text, bool (*drops)(UChar32)) {
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    int32_t start = 0;
    while (start < length) {
        // A copy runs ahead and is taken over only when the character is dropped, so the first one
        // kept stays whole.
        int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(text.data(), next, length, c);
        if (!drops(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(text.data(), start, previous, c);
        if (!drops(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

} // namespace

std::string_view trimmedSpacesAndTabs(std::string_view text) { return trimmedWhile(text, isBlankOrTab); }

std::string_view trimmedWhitespace(std::string_view text) {
    return trimmedWhile(text, [](UChar32 c) -> bool { return u_isUWhiteSpace(c); });
}

std::string_view trimmedPunctuation(std::string_view text) {
    // Symbols such as + and $ are not punctuation to Unicode, so "(+5)" becomes "+5".
    return trimmedWhile(text, [](UChar32 c) -> bool { return u_ispunct(c); });
}

std::optional<double> numberFromText(std::string_view text) {
    // The application sets the process locale from the environment, where
    // the decimal mark may be a comma; typed numbers always read with a point.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string whole(text);
    // strtod consumes nothing of an empty text, which the end check below would take for a
    // complete reading of 0.
    if (whole.empty() || whole.find('\0') != std::string::npos) return std::nullopt;
    // strtod skips leading white space itself, so " 5" would otherwise pass.
    if (std::isspace(static_cast<unsigned char>(whole.front()))) return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(whole.c_str(), &end, cLocale);
    // "12abc" stops at the a, short of the end, and is refused. Range errors are not looked at, so
    // "1e999" reads as infinity.
    if (end != whole.c_str() + whole.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> wholeNumberFromText(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    // Neither an empty text nor a lone sign holds a digit.
    if (i == text.size()) return std::nullopt;
    // Counted toward the sign: the most negative number has no positive
    // twin to negate.
    const int sign = negative ? -1 : 1;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        // "-12" goes from 0 to -1 to -12. The builtins report a result that does not fit, so
        // -9223372036854775808 is read while the same digits without the sign give nothing.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, sign * (c - '0'), &value))
            return std::nullopt;
    }
    return value;
}

std::vector<std::string> wordRuns(std::string_view text, WordCharacters characters) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        const bool mark = c >= 0 && (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
        // A mark leaves inWord as it was: within a word it is appended below, outside one it is
        // passed over. Malformed bytes count as neither mark, letter nor number, and so end a
        // word.
        if (!mark) {
            const bool letter = c >= 0 && u_isUAlphabetic(c);
            const bool number = c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
            // "a1b" gives "a" and "b" for letters, but one word for lettersAndNumbers. Numbers
            // include characters such as ½, not just decimal digits.
            const bool inside = letter || (characters == WordCharacters::lettersAndNumbers && number);
            if (inWord && !inside) {
                words.push_back(word);
                word.clear();
            }
            inWord = inside;
        }
        if (inWord) word.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    // A word that reaches the end of the text has no later character to close it.
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::string validUTF8(std::string_view text) {
    // ICU lengths are 32-bit; longer input is cut rather than wrapped.
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    std::string out;
    // The conversion to UTF-16 does the replacing; well-formed text comes back unchanged.
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length)).toUTF8String(out);
    return out;
}

namespace {

bool hidden(UChar32 c) {
    switch (u_charType(c)) {
    // Tabs and line feeds belong here too, and are dropped rather than turned into blanks, so
    // words on either side of one join.
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return true;
    default:
        return false;
    }
}

// The cleaned text, stopping after `most` characters kept; answers whether
// any were left.
bool appendCleaned(std::string_view text, std::size_t most, std::string& out) {
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    std::size_t kept = 0;
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        // Replaced before the encoding below, which checks nothing and cannot take a negative
        // value.
        if (c < 0) c = 0xFFFD;
        if (hidden(c)) continue;
        // Tested only once another visible character has turned up, so hidden ones at the end do
        // not count as more. With a limit of 3, "abc" and a line feed answers false, "abcd" true.
        if (kept == most) return true;
        ++kept;
        char bytes[U8_MAX_LENGTH];
        int32_t count = 0;
        U8_APPEND_UNSAFE(bytes, count, c);
        out.append(bytes, static_cast<std::size_t>(count));
    }
    return false;
}

} // namespace

std::string cleanedText(std::string_view text) {
    std::string out;
    appendCleaned(text, SIZE_MAX, out);
    return out;
}

std::string excerpt(std::string_view text, std::size_t characters) {
    std::string out;
    // The limit counts code points, not grapheme clusters, and the ellipsis comes on top: a cut
    // text at limit 40 has 41.
    if (appendCleaned(text, characters, out)) out += "\u2026";
    return out;
}

std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
    std::vector<std::size_t> boundaries{0};
    if (text.empty()) return boundaries;
    // Building break rules is costly and an iterator is not shareable, so
    // each thread keeps one.
    thread_local std::unique_ptr<icu::BreakIterator> iterator;
    UErrorCode status = U_ZERO_ERROR;
    if (!iterator) iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iterator) throw std::runtime_error("ICU has no grapheme break rules");
    // Opened as UTF-8, the text makes the iterator report byte offsets rather than UTF-16 ones.
    // The iterator outlives the caller's bytes, so each call must set its text before stepping.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    iterator->setText(utext, status);
    if (U_SUCCESS(status))
        for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next())
            boundaries.push_back(static_cast<std::size_t>(end));
    utext_close(utext);
    // A failed setText leaves only the 0, which is caught here, after the UText is closed. An e
    // with a combining acute accent, three bytes, gives 0 and 3.
    if (boundaries.back() != text.size()) throw std::runtime_error("ICU could not find grapheme boundaries");
    return boundaries;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        // Above U+FFFF a character takes a surrogate pair. Malformed bytes are negative and count
        // 1, as U+FFFD would.
        units += c > 0xFFFF ? 2 : 1;
    }
    return units;
}

} // namespace tarnix

namespace tarnix {

namespace {

// A cursor whose offset stays between characters: peek decodes from a copy of it, next moves it.
// Both need done() to be false, as U8_NEXT reads its first byte without checking for the end.
struct CodePoints {
    std::string_view text;
    std::int32_t offset = 0;

    bool done() const { return offset >= static_cast<std::int32_t>(text.size()); }
    UChar32 peek() const {
        std::int32_t at = offset;
        UChar32 c = 0;
        U8_NEXT(text.data(), at, static_cast<std::int32_t>(text.size()), c);
        return c;
    }
    UChar32 next() {
        UChar32 c = 0;
        U8_NEXT(text.data(), offset, static_cast<std::int32_t>(text.size()), c);
        return c;
    }
    // The digit values of the run starting here, leading zeros dropped.
    std::vector<int> digitRun() {
        std::vector<int> digits;
        while (!done() && u_charDigitValue(peek()) >= 0) {
            const int digit = u_charDigitValue(next());
            // "007" gives just 7, and "000" an empty list, which sorts as shorter than any other
            // number.
            if (!digits.empty() || digit != 0) digits.push_back(digit);
        }
        return digits;
    }
};

} // namespace

int compareNumerically(std::string_view a, std::string_view b) {
    CodePoints left{a}, right{b};
    while (!left.done() && !right.done()) {
        if (u_charDigitValue(left.peek()) >= 0 && u_charDigitValue(right.peek()) >= 0) {
            const auto x = left.digitRun(), y = right.digitRun();
            // Without leading zeros the longer run is the larger number, so 9 comes before 10 by
            // length alone. Nothing is converted to an integer, so runs of any length compare
            // without overflow.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (x != y) return x < y ? -1 : 1;
            // Both cursors are already past their runs. Leading zeros leave no trace, so "a01" and
            // "a1" compare equal.
            continue;
        }
        const UChar32 x = left.next(), y = right.next();
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text begins with the other, the shorter comes first.
    return left.done() ? (right.done() ? 0 : -1) : 1;
}

} // namespace tarnix
