/*
 * Formats messages, compares and hashes Unicode text, and reads numbers from text. Equality and
 * hashing both go through canonicalForm, so texts that compare equal also hash alike and can share
 * a hash table; a change to one side must be made to the other. Pure ASCII goes around ICU,
 * because NFC leaves it unchanged. The optional and list variants build on the single-text
 * functions.
 */
#include "domain/text.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <locale.h>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "domain/hashing.h"

namespace tarnix {

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // The measuring pass uses up args, so the writing pass needs a copy taken before it.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // The extra byte is for the terminator, which lands on the null that std::string keeps after
    // its last character.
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
    return *normalizer;
}

} // namespace

std::string canonicalForm(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString normal = nfc().normalize(source, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    normal.toUTF8String(out);
    return out;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Both must be ASCII to stop here: the Kelvin sign U+212A normalizes to a plain "K", so an
    // ASCII text can equal a non-ASCII one.
    if (isAscii(a) && isAscii(b)) return false;
    return canonicalForm(a) == canonicalForm(b);
}

std::size_t canonicalHash(std::string_view text) {
    // A string_view and a string with the same characters hash alike by the standard, so "K"
    // hashed here matches the Kelvin sign hashed through its canonical form.
    if (isAscii(text)) return std::hash<std::string_view>{}(text);
    return std::hash<std::string>{}(canonicalForm(text));
}

bool canonicallyEqualOptional(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || canonicallyEqual(*a, *b);
}

bool canonicallyEqualAll(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return canonicallyEqual(x, y); });
}

std::size_t canonicalHashOptional(const std::optional<std::string>& text) {
    return text ? canonicalHash(*text) : 0x5bd1e995U;
}

std::size_t canonicalHashAll(const std::vector<std::string>& texts) {
    std::size_t seed = texts.size();
    for (const auto& text : texts) hashCombine(seed, canonicalHash(text));
    return seed;
}

std::string lowerCased(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

// The result points into the caller's characters and must not outlive them.
std::string_view trimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<double> readNumber(std::string_view text) {
    // strtod would skip leading white space by itself, so it has to be turned away first.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    // The C locale of its own, so that a locale the application sets can
    // never turn "1.5" into 1.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string whole(text);
    char* end = nullptr;
    const double value = strtod_l(whole.c_str(), &end, cLocale);
    // Text with no number leaves end at the start, and an embedded null stops strtod early; both
    // fail this test.
    if (end != whole.c_str() + whole.size()) return std::nullopt;
    return value;
}

} // namespace tarnix
