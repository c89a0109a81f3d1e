#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnix {

// printf-style formatting into a std::string; the log lines and messages of
// the system are written as printf formats.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Texts compare and hash under Unicode canonical equivalence: "é" written as
// one scalar equals "e" followed by the combining accent.
std::string canonicalForm(std::string_view text);  // NFC
bool canonicallyEqual(std::string_view a, std::string_view b);
std::size_t canonicalHash(std::string_view text);

} // namespace tarnix
