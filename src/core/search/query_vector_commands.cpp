/*
 * Answers query vector requests from the studio's caches and runs a model only on a miss, storing
 * the result after the run succeeds. Image/text and rerank vectors live in separate caches, so
 * equal words never mix the two models' vectors.
 */
#include "core/search/query_vector_commands.h"

#include <utility>

#include "core/indexing/prompt_templates.h"
#include "core/search/query_vector_cache.h"
#include "core/search/query_vectors.h"
#include "core/search/search_state.h"
#include "core/studio/studio.h"
#include "media/embed/embedder.h"

namespace tarnix {

std::vector<float> queryVector(Studio& studio, std::string_view text, const std::vector<std::string>& negatives,
                               std::string_view setName) {
    std::string key = QueryVectorCache::key(setName, text, negatives);
    // Returned by copy, since a later store may empty the cache.
    if (const std::vector<float>* cached = studio.search.queryVectors->find(key)) return *cached;
    // Counted before the run: a failing model run is work done too.
    ++studio.work.queryEncodes;
    std::vector<float> vector = queryEmbedding(text, negatives, *studio.adapters.embedder, setName);
    // The key is moved but the vector copied, as it is still to be returned.
    studio.search.queryVectors->store(std::move(key), vector);
    return vector;
}

std::vector<float> rerankQueryVector(Studio& studio, std::string_view text, std::string_view setName) {
    // Must come before the reranker is dereferenced below.
    if (!studio.adapters.reranker) return {};
    std::string key = QueryVectorCache::rerankKey(setName, text);
    if (const std::vector<float>* cached = studio.search.rerankQueryVectors->find(key)) return *cached;
    std::vector<float> vector = templateVector(text, *studio.adapters.reranker, setName);
    studio.search.rerankQueryVectors->store(std::move(key), vector);
    return vector;
}

} // namespace tarnix
