/*
 * Builds string keys from a query's parts and maps them to vectors, emptying the whole map when it
 * has outgrown its limit.
 */
#include "core/search/query_vector_cache.h"

namespace tarnix {

namespace {

// A control character, which typed queries do not hold, keeps the parts of
// a key apart.
constexpr char separator = '\x01';

} // namespace

// The separator after the text is added even without negatives, so such a key still differs from
// the rerankKey of the same text.
std::string QueryVectorCache::key(std::string_view setName, std::string_view text,
                                  const std::vector<std::string>& negatives) {
    std::string key = rerankKey(setName, text);
    key += separator;
    for (std::size_t i = 0; i < negatives.size(); ++i) {
        if (i > 0) key += separator;
        key += negatives[i];
    }
    return key;
}

std::string QueryVectorCache::rerankKey(std::string_view setName, std::string_view text) {
    std::string key(setName);
    key += separator;
    key += text;
    return key;
}

// The pointer leads into the map, so copy the vector before a store or clear can remove it.
const std::vector<float>* QueryVectorCache::find(const std::string& key) const {
    const auto found = vectors_.find(key);
    return found == vectors_.end() ? nullptr : &found->second;
}

void QueryVectorCache::store(std::string key, std::vector<float> vector) {
    if (vectors_.size() > limit) vectors_.clear();
    vectors_.insert_or_assign(std::move(key), std::move(vector));
}

} // namespace tarnix
