#pragma once

#include <cstddef>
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
std::string canonicalForm(std::string_view text);  // NFC
bool canonicallyEqual(std::string_view a, std::string_view b);
std::size_t canonicalHash(std::string_view text);

// The same for optional texts (absent equals only absent) and for lists of
// texts (element by element, in order).
bool canonicallyEqualOptional(const std::optional<std::string>& a, const std::optional<std::string>& b);
bool canonicallyEqualAll(const std::vector<std::string>& a, const std::vector<std::string>& b);
std::size_t canonicalHashOptional(const std::optional<std::string>& text);
std::size_t canonicalHashAll(const std::vector<std::string>& texts);

// Full Unicode lower-casing, the same in every locale ("Café" gives "café").
std::string lowerCased(std::string_view text);

// Typed text loses the spaces and tabs at both ends; line breaks stay.
std::string_view trimBlanks(std::string_view text);

// The whole text read as a C-locale floating-point number, as strtod reads
// it; absent for an empty text, leading white space or anything left over.
std::optional<double> readNumber(std::string_view text);

} // namespace tarnix
