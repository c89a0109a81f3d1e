#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnix {

// Query vectors already computed, so that typing the same query again costs
// no model run. Kept small by emptying it whole rather than by tracking use.
class QueryVectorCache {
public:
    // The most entries kept before the next store empties the cache.
    static constexpr std::size_t limit = 500;

    // The key of a query vector: the set name as the caller gave it ("auto"
    // stays "auto"), the text and the negatives in order.
    static std::string key(std::string_view setName, std::string_view text, const std::vector<std::string>& negatives);
    // The key of a rerank query vector, which takes no negatives.
    static std::string rerankKey(std::string_view setName, std::string_view text);

    const std::vector<float>* find(const std::string& key) const;
    void store(std::string key, std::vector<float> vector);
    void clear() { vectors_.clear(); }
    std::size_t size() const { return vectors_.size(); }

private:
    std::unordered_map<std::string, std::vector<float>> vectors_;
};

} // namespace tarnix
