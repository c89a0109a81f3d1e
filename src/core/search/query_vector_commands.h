#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

class Studio;

// The query vector of the studio's image/text embedder (queryEmbedding),
// from the studio's cache when it was computed before; a computed one is
// counted in the work counters. Fails with the embedder's error, caching
// nothing.
std::vector<float> queryVector(Studio& studio, std::string_view text, const std::vector<std::string>& negatives,
                               std::string_view setName);

// The template vector of the rerank embedder, cached apart; empty when the
// studio has none. Fails with the embedder's error, caching nothing.
std::vector<float> rerankQueryVector(Studio& studio, std::string_view text, std::string_view setName);

} // namespace tarnix
