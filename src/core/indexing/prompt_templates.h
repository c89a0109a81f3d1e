#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

class Embedder;

// The prompt templates of each set, in order; "{}" stands for the query
// text. A name not in the table means "generic".
const std::map<std::string, std::vector<std::string>, std::less<>>& promptTemplateSets();

// The unit direction of the mean of the text's embeddings under every
// template of the set; "auto" takes the embedder's own set. Fails with the
// embedder's error, or when it answers a vector shorter than its dimension.
std::vector<float> templateVector(std::string_view text, const Embedder& embedder, std::string_view setName);

} // namespace tarnix
