/*
 * Supplies the filters a search applies by default and the value counts that completion draws on.
 * valueCounts tests index entries against a predicate list and tallies their words by id;
 * valueFacets keeps the latest tally in the studio's search caches and picks from it the values
 * that match the typed text. derivedForSearch fills a fresh set of caches for the unfiltered case
 * without touching the studio.
 */
#include "core/search/default_filters.h"

#include <algorithm>

#include "core/search/attribute_values.h"
#include "core/search/facets.h"
#include "core/search/ranking_engine.h"
#include "core/search/search_caches.h"
#include "core/search/search_state.h"
#include "core/studio/studio.h"
#include "domain/search/attribute.h"
#include "domain/search/completion.h"

namespace tarnix {

// Naming an attribute turns its default off, whatever operator or values the predicate has. An
// empty list with includeStills false becomes excluded "no", rejected "no" and kind not "photo"; a
// list with a kind predicate gets just the first two. The defaults are appended in a fixed order,
// which matters because valueFacets compares whole lists to reuse its counts.
std::vector<FilterPredicate> withDefaultFilters(std::vector<FilterPredicate> predicates, bool includeStills) {
    const auto names = [&](std::string_view attribute) {
        return std::any_of(predicates.begin(), predicates.end(),
                           [&](const FilterPredicate& predicate) { return predicate.attribute == attribute; });
    };
    const bool excluded = names(Attribute::excluded);
    const bool rejected = names(Attribute::rejected);
    const bool kind = names(Attribute::kind);
    if (!excluded) predicates.emplace_back(std::string(Attribute::excluded), "no");
    if (!rejected) predicates.emplace_back(std::string(Attribute::rejected), "no");
    if (!includeStills && !kind)
        predicates.emplace_back(std::string(Attribute::kind), FilterPredicate::Op::notEquals,
                                std::vector<std::string>{"photo"});
    return predicates;
}

// Once an entry fails one predicate, the later ones are not tested on it. The words must come from
// the same index, since position i is looked up in both.
ValueCounts valueCounts(const std::vector<FilterPredicate>& predicates, const SearchIndex& index,
                        const ValueWords& words) {
    std::vector<bool> passing(index.size(), true);
    const UserCalendar calendar = UserCalendar::current();
    for (const FilterPredicate& predicate : predicates)
        for (std::size_t i = 0; i < index.size(); ++i)
            if (passing[i] && !matches(predicate, index.values(i), calendar)) passing[i] = false;
    ValueCounts counts;
    for (std::size_t a = 0; a < Attribute::faceted.size(); ++a) {
        // One counter per word id of this attribute. Passing entries with ids {0} and {0, 1} and a
        // failing one with {2} give the counters 2, 1, 0.
        std::vector<std::int64_t> byWord(words.wordCount(a), 0);
        for (std::size_t i = 0; i < index.size(); ++i) {
            if (!passing[i]) continue;
            const auto [first, last] = words.ids(i, a);
            for (const std::uint32_t* id = first; id != last; ++id) ++byWord[*id];
        }
        // Zero counts are left out, so an attribute with nothing counted has no key at all, a case
        // valueFacets skips.
        for (std::uint32_t id = 0; id < byWord.size(); ++id)
            if (byWord[id] > 0) counts[std::string(Attribute::faceted[a])][words.word(a, id)] = byWord[id];
    }
    return counts;
}

SearchCaches derivedForSearch(const SearchIndex& index) {
    SearchCaches derived;
    if (index.empty()) return derived;
    derived.valueWords = ValueWords::of(index);
    const std::vector<FilterPredicate> predicates = withDefaultFilters({}, false);
    PredicateMasks masks;
    for (const FilterPredicate& predicate : predicates) {
        // The list keeps the order of the predicates for countFacets, while derived.masks shares
        // the same mask under its predicate.
        masks.push_back(std::make_shared<const std::vector<bool>>(predicateMask(predicate, index)));
        derived.masks.emplace(predicate, masks.back());
    }
    derived.facets.emplace(FacetKey{predicates, std::nullopt}, countFacets(*derived.valueWords, predicates, masks));
    return derived;
}

// The returned pointer shares ownership, so words in use outlive a drop of the caches.
std::shared_ptr<const ValueWords> cachedValueWords(Studio& studio, const SearchIndex& index) {
    std::shared_ptr<const ValueWords>& words = studio.search.searchCaches->valueWords;
    if (!words) words = ValueWords::of(index);
    return words;
}

std::vector<Facet> valueFacets(Studio& studio, std::string_view typed, std::optional<std::string_view> attribute,
                               const std::vector<FilterPredicate>& predicates, const SearchIndex& index) {
    auto& cached = studio.search.searchCaches->completionCounts;
    // There is one slot: another predicate list replaces the counts, while more letters typed
    // under the same list only repeat the matching below.
    if (!cached || cached->first != predicates)
        cached.emplace(predicates, valueCounts(predicates, index, *cachedValueWords(studio, index)));
    const ValueCounts& counts = cached->second;
    std::vector<std::string_view> attributes;
    if (attribute)
        attributes.push_back(*attribute);
    else
        attributes.assign(Attribute::faceted.begin(), Attribute::faceted.end());
    std::vector<Facet> facets;
    for (const std::string_view name : attributes) {
        const auto values = counts.find(name);
        if (values == counts.end()) continue;
        for (const auto& [value, count] : values->second)
            if (typed.empty() || Completions::match(value, typed)) facets.push_back({std::string(name), value, count});
    }
    return facets;
}

} // namespace tarnix
