#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/base/text.h"

namespace tarnix {

// The Unicode steps the tokenizers share (lower-casing and grapheme
// boundaries are the domain's, in domain/base/text.h). Every function takes UTF-8 and
// gives valid UTF-8: bytes that are not UTF-8 become U+FFFD.

// Split at every White_Space character, empty pieces dropped, joined by one
// blank.
std::string collapsedWhiteSpace(std::string_view text);
std::string nfkc(std::string_view text);

// The tokenizers' vocabularies, looked up by a piece of the text without
// copying it into a string first.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

} // namespace tarnix
