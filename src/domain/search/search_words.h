#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

// The words of a typed search that carry meaning: lower-cased runs of
// characters whose first scalar is a letter, a number or the apostrophe,
// without stop words and single characters (a single Chinese or Japanese
// character is a word). A search of stop words alone keeps them.
std::vector<std::string> searchWords(std::string_view text);
const std::set<std::string, std::less<>>& stopWords();
// Han, Hiragana or Katakana anywhere in the text: such text has no blanks
// between its words, so it is searched by substrings instead of words.
bool containsCJK(std::string_view text);
// Characters as a reader counts them (extended grapheme clusters).
std::size_t characterCount(std::string_view text);

} // namespace tarnix
