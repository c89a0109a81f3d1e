#include "core/search/facets.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "core/search/attribute_values.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

constexpr std::size_t attributeCount = Attribute::faceted.size();

// Appends the counted words of one attribute, most first, then by text.
void appendCounted(std::vector<Facet>& facets, const ValueWords& words, std::size_t attribute,
                   const std::vector<std::int64_t>& counts) {
    std::vector<std::uint32_t> counted;
    for (std::uint32_t id = 0; id < counts.size(); ++id)
        if (counts[id] > 0) counted.push_back(id);
    std::sort(counted.begin(), counted.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (counts[a] != counts[b]) return counts[a] > counts[b];
        return words.word(attribute, a) < words.word(attribute, b);
    });
    for (const std::uint32_t id : counted)
        facets.push_back(Facet{std::string(Attribute::faceted[attribute]), words.word(attribute, id), counts[id]});
}

} // namespace

std::vector<Facet> countFacets(const ValueWords& words, const std::vector<FilterPredicate>& predicates,
                               const PredicateMasks& masks) {
    std::vector<Facet> facets;
    std::vector<std::int64_t> counts;
    std::vector<const std::vector<bool>*> applying;
    for (std::size_t a = 0; a < attributeCount; ++a) {
        applying.clear();
        for (std::size_t p = 0; p < predicates.size(); ++p)
            if (predicates[p].attribute != Attribute::faceted[a]) applying.push_back(masks[p].get());
        counts.assign(words.wordCount(a), 0);
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (!std::all_of(applying.begin(), applying.end(), [&](const auto* mask) { return (*mask)[i]; })) continue;
            const auto [first, last] = words.ids(i, a);
            for (const std::uint32_t* id = first; id != last; ++id) ++counts[*id];
        }
        appendCounted(facets, words, a, counts);
    }
    return facets;
}

std::pair<std::vector<Facet>, std::int64_t> steeringFacetsOf(const std::vector<std::size_t>& positions,
                                                             const ValueWords& words) {
    std::vector<Facet> facets;
    std::vector<std::int64_t> counts;
    for (std::size_t a = 0; a < attributeCount; ++a) {
        counts.assign(words.wordCount(a), 0);
        for (const std::size_t i : positions) {
            const auto [first, last] = words.ids(i, a);
            for (const std::uint32_t* id = first; id != last; ++id) ++counts[*id];
        }
        appendCounted(facets, words, a, counts);
    }
    return {facets, static_cast<std::int64_t>(positions.size())};
}

std::vector<std::size_t> sortByResultOrder(std::vector<std::size_t> positions, ResultOrder order,
                                           const SearchIndex& index) {
    // Lower-cased once: the comparisons below run n log n times.
    std::unordered_map<std::size_t, std::string> names;
    for (const std::size_t i : positions) names.try_emplace(i, lowercased(index.entry(i).clip.filename));
    const auto recorded = [&](std::size_t i) {
        const auto& date = index.entry(i).clip.recordedAt;
        return date ? date->secondsSince1970 : -std::numeric_limits<double>::infinity();
    };
    const auto length = [&](std::size_t i) { return index.entry(i).shot.range.duration(); };
    // Negative, zero or positive as x goes before, ties with or goes after y.
    const auto primary = [&](std::size_t x, std::size_t y) -> int {
        const auto compare = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
        switch (order) {
        case ResultOrder::best:
        case ResultOrder::oldest:
            return compare(recorded(x), recorded(y));
        case ResultOrder::newest:
            return compare(recorded(y), recorded(x));
        case ResultOrder::longest:
            return compare(length(y), length(x));
        case ResultOrder::shortest:
            return compare(length(x), length(y));
        case ResultOrder::name:
            return 0;
        case ResultOrder::imported:
            return compare(index.entry(y).clip.id.raw, index.entry(x).clip.id.raw);
        }
        return 0;
    };
    std::stable_sort(positions.begin(), positions.end(), [&](std::size_t x, std::size_t y) {
        if (const int first = primary(x, y); first != 0) return first < 0;
        if (const int name = compareNumerically(names[x], names[y]); name != 0) return name < 0;
        return index.entry(x).shot.range.start < index.entry(y).shot.range.start;
    });
    return positions;
}

} // namespace tarnix
