#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/search/value_words.h"
#include "domain/base/id.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/search_response.h"

namespace tarnix {

// What the facet counts of a search depend on besides the index.
struct FacetKey {
    std::vector<FilterPredicate> predicates;
    std::optional<ShotID> takes;

    bool operator==(const FacetKey&) const = default;
};

// Attribute word to value to the number of shots with it.
using ValueCounts = std::map<std::string, std::map<std::string, std::int64_t>, std::less<>>;

// What searches and completions derive from the search index and keep
// between requests. All of it describes the index as it is: whoever changes
// the index or the shots' flags drops it.
struct SearchCaches {
    std::optional<std::pair<FacetKey, std::vector<Facet>>> facets;
    std::optional<std::pair<std::vector<FilterPredicate>, ValueCounts>> completionCounts;
    std::optional<std::vector<std::pair<ClipID, std::vector<std::string>>>> spokenWords;
    std::shared_ptr<const ValueWords> valueWords;
    // Which entries each predicate lets through; the default filters are the
    // same in every search.
    std::unordered_map<FilterPredicate, std::shared_ptr<const std::vector<bool>>> masks;
    // Kept while the index holds as many entries: it depends on files and
    // proxies, not on the shots' flags.
    std::optional<std::unordered_map<ClipID, std::int64_t>> duplicatePreference;
    std::int64_t indexedCount = 0;

    void drop(std::int64_t entryCount) {
        if (entryCount != indexedCount) {
            duplicatePreference.reset();
            indexedCount = entryCount;
        }
        facets.reset();
        completionCounts.reset();
        spokenWords.reset();
        valueWords.reset();
        masks.clear();
    }

    // After a drop: what was derived ahead from the index now in place.
    void adopt(SearchCaches derived) {
        facets = std::move(derived.facets);
        valueWords = std::move(derived.valueWords);
        masks = std::move(derived.masks);
    }
};

} // namespace tarnix
