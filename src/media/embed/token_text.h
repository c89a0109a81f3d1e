#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

// The Unicode steps the tokenizers share (lower-casing is the domain's
// lowercased, in domain/text.h). Every function takes UTF-8 and
// gives valid UTF-8: bytes that are not UTF-8 become U+FFFD.

std::string validUTF8(std::string_view text);
// Split at every White_Space character, empty pieces dropped, joined by one
// blank.
std::string collapsedWhiteSpace(std::string_view text);
std::string nfkc(std::string_view text);
// Byte offsets of the extended grapheme cluster boundaries of valid UTF-8,
// from 0 to text.size(); n clusters give n + 1 offsets.
std::vector<std::size_t> graphemeBoundaries(std::string_view text);

} // namespace tarnix
