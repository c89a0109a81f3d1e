/*
 * Counts how many shots carry each attribute value and orders search results. Both counting
 * functions tally word ids into one slot per word of the attribute, then share a helper that turns
 * the tallies into ordered facets. Sorting is separate: it copies the compared fields into keys,
 * sorts indices into them and maps the indices back to positions.
 */
#include "core/search/facets.h"

#include <algorithm>
#include <limits>
#include <numeric>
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
    // Words without a shot are left out: counts of 0, 4, 4 and 9 give id 3 first, then ids 1 and 2
    // by their text.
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
        // Needs one mask per predicate, in the same order. With one filter on attribute X and one
        // on Y, X is counted through Y's mask alone, Y through X's, and any other attribute
        // through both.
        for (std::size_t p = 0; p < predicates.size(); ++p)
            if (predicates[p].attribute != Attribute::faceted[a]) applying.push_back(masks[p].get());
        // Back to zero for each attribute, as ids are counted per attribute and the vector is
        // reused.
        counts.assign(words.wordCount(a), 0);
        for (std::size_t i = 0; i < words.size(); ++i) {
            // With no applying masks all_of is true, so each entry is counted.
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
        // A shot with two values adds to both, so the counts of an attribute can sum to more than
        // the number of shots.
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
    // What the order compares, read off the records once: the sort compares
    // n log n times, and the records lie far apart.
    struct Keys {
        double recorded;
        double length;
        ClipID clip;
        double start;
    };
    std::vector<Keys> keys(positions.size());
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const IndexEntry& entry = index.entry(positions[k]);
        const auto& date = entry.clip.recordedAt;
        // An undated clip gets minus infinity, which puts it first under oldest and last under
        // newest.
        keys[k] = {date ? date->secondsSince1970 : -std::numeric_limits<double>::infinity(),
                   entry.shot.range.duration(), entry.clip.id, entry.shot.range.start};
    }
    // The shots of one clip share its name, so names are lower-cased only for
    // ties between clips, once a clip.
    std::unordered_map<ClipID, std::string> names;
    // Two names are held at once while the second call may insert; references into an
    // unordered_map stay valid when it grows.
    const auto nameOf = [&](std::size_t k) -> const std::string& {
        auto found = names.find(keys[k].clip);
        if (found == names.end())
            found = names.emplace(keys[k].clip, lowercased(index.entry(positions[k]).clip.filename)).first;
        return found->second;
    };
    // Negative, zero or positive as x goes before, ties with or goes after y.
    const auto primary = [&](const Keys& x, const Keys& y) -> int {
        const auto compare = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
        switch (order) {
        // Here best orders exactly as oldest does.
        case ResultOrder::best:
        case ResultOrder::oldest:
            return compare(x.recorded, y.recorded);
        case ResultOrder::newest:
            // Swapped arguments turn the order round, so the larger value goes first.
            return compare(y.recorded, x.recorded);
        case ResultOrder::longest:
            return compare(y.length, x.length);
        case ResultOrder::shortest:
            return compare(x.length, y.length);
        case ResultOrder::name:
            // A tie for each pair leaves the whole decision to the name comparison in the sort
            // below.
            return 0;
        case ResultOrder::imported:
            return compare(y.clip.raw, x.clip.raw);
        }
        return 0;
    };
    // Sorts indices rather than positions, because keys[k] belongs to positions[k].
    std::vector<std::size_t> sorted(positions.size());
    std::iota(sorted.begin(), sorted.end(), std::size_t{0});
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t x, std::size_t y) {
        if (const int first = primary(keys[x], keys[y]); first != 0) return first < 0;
        if (keys[x].clip != keys[y].clip)
            if (const int name = compareNumerically(nameOf(x), nameOf(y)); name != 0) return name < 0;
        // Also reached by different clips whose names compare equal; equal starts keep their input
        // order.
        return keys[x].start < keys[y].start;
    });
    // Back from indices to index positions: positions 7, 3 sorted as 1, 0 give 3, 7.
    for (std::size_t& k : sorted) k = positions[k];
    return sorted;
}

} // namespace tarnix
