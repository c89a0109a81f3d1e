#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

class Embedder;

// The text's template vector with each negative's subtracted at half
// weight, scaled to unit length.
std::vector<float> queryEmbedding(std::string_view text, const std::vector<std::string>& negatives,
                                  const Embedder& embedder, std::string_view setName);

// The concepts of a query ("a dog", "a cat", "beach"), lower case; empty
// unless there are at least two.
std::vector<std::string> decomposeQuery(std::string_view text);

} // namespace tarnix
