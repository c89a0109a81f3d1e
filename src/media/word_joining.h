#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

// Whether a Unicode scalar is written without spaces around it: kana, CJK
// ideographs, CJK punctuation and the halfwidth and fullwidth forms.
bool isCJK(char32_t scalar);

// What goes between the transcript text so far and the next word: nothing
// when either is empty or when the scalar on either side of the boundary is
// CJK, else one space.
std::string_view wordJoiner(std::string_view textSoFar, std::string_view nextWord);

// The words in order, each joined to the text before it by wordJoiner.
std::string joinWords(const std::vector<std::string>& words);

} // namespace tarnix
