#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

// printf-style formatting into a std::string; the log lines and messages of
// the system are written as printf formats.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Texts compare and hash under Unicode canonical equivalence: "é" written as
// one scalar equals "e" followed by the combining accent.
std::string canonicalForm(std::string_view text); // NFC
bool canonicallyEqual(std::string_view a, std::string_view b);
std::size_t canonicalHash(std::string_view text);

// The same for optional texts: an absent text equals only an absent one.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b);
std::size_t hashText(const std::optional<std::string>& text);

// And for lists of texts: element by element, in order.
bool canonicallyEqualAll(const std::vector<std::string>& a, const std::vector<std::string>& b);
std::size_t canonicalHashAll(const std::vector<std::string>& texts);

// Full Unicode lower-casing, independent of the user's locale.
std::string lowercased(std::string_view text);

// A count as the current locale writes whole numbers, with digit grouping
// ("1,200" in English); the counts of one-line texts shown to the user.
std::string countText(std::int64_t count);
// The count and a blank, then `one` for a count of 1 and `many` otherwise.
std::string countedNoun(std::int64_t count, std::string_view one, std::string_view many);

// What joins the parts of a one-line text: a blank, a middle dot and a blank.
inline constexpr std::string_view partSeparator = " \u00B7 ";

// Typed text loses blanks (every Unicode space separator: U+0020, U+00A0,
// U+3000 ...) and tabs at both ends; line breaks stay.
std::string_view trimmedSpacesAndTabs(std::string_view text);
// Every Unicode white space, line breaks included, goes from both ends.
std::string_view trimmedWhitespace(std::string_view text);
// Characters of the Unicode punctuation classes go from both ends.
std::string_view trimmedPunctuation(std::string_view text);

// The whole text read as a C-locale floating-point number the way strtod
// reads it (so "inf", "nan" and hex forms read too); nothing for leading
// white space, trailing characters or an empty text.
std::optional<double> numberFromText(std::string_view text);

// The whole text read as an optional sign and decimal digits only; nothing
// when it overflows 64 bits.
std::optional<std::int64_t> wholeNumberFromText(std::string_view text);

// The maximal runs of letters (or of letters and numbers) in the text, by
// their Unicode properties. A combining mark goes with the character before
// it, so a decomposed accent neither splits nor starts a word.
enum class WordCharacters { letters, lettersAndNumbers };
std::vector<std::string> wordRuns(std::string_view text, WordCharacters characters);

// The text with every byte that is not UTF-8 replaced by U+FFFD.
std::string validUTF8(std::string_view text);
// The text as it may be shown or logged when someone else chose it: every
// control character, invisible format character (the bidirectional marks
// among them) and line or paragraph separator left out, and bytes that are
// not UTF-8 replaced by U+FFFD, so it cannot break a log line or make a
// dialog read backwards.
std::string cleanedText(std::string_view text);
// At most `characters` characters of the cleaned text, with "…" after
// them when the text went on: how an answer or a log quotes what a caller
// sent. Reads no further than it needs.
std::string excerpt(std::string_view text, std::size_t characters = 40);
// Byte offsets of the extended grapheme cluster boundaries (the characters
// a reader sees) of valid UTF-8, from 0 to text.size(); n clusters give
// n + 1 offsets.
std::vector<std::size_t> graphemeBoundaries(std::string_view text);
// The length of UTF-8 text in UTF-16 code units, the unit of text offsets
// that editors and their controls count in.
std::size_t utf16Length(std::string_view text);

// Orders texts character by character, case-sensitive and without regard to
// any locale, except that runs of decimal digits compare by their value
// ("clip9" before "clip10"): the order a file browser lists names in.
// Negative, zero or positive as a is before, equal to or after b.
int compareNumerically(std::string_view a, std::string_view b);

} // namespace tarnix
