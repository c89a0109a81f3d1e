#include "core/search/takes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <string>

#include "domain/numeric/parallel_ranges.h"
#include "domain/numeric/unit_vector.h"

namespace tarnix {

double shotTime(const SearchIndex& index, std::size_t position) {
    const IndexEntry& entry = index.entry(position);
    const double start = entry.shot.range.start;
    if (entry.clip.recordedAt) return entry.clip.recordedAt->secondsSince1970 + start;
    return static_cast<double>(entry.clip.id.raw) * 1e9 + start;
}

float meanSimilarity(const SearchIndex& index, std::size_t a, std::size_t b) {
    return dot(index.meanRow(a), index.meanRow(b), SearchIndex::dim);
}

std::vector<bool> takesMask(std::size_t target, const SearchIndex& index, const RankingOptions& options) {
    std::vector<bool> mask(index.size(), false);
    const double time = shotTime(index, target);
    for (std::size_t i = 0; i < index.size(); ++i)
        mask[i] = i == target || (std::abs(shotTime(index, i) - time) <= options.takeWindow &&
                                  meanSimilarity(index, i, target) >= options.takeSimilarity);
    return mask;
}

void foldDuplicateClips(const SearchIndex& index, std::vector<bool>& candidates,
                        const std::unordered_map<ClipID, std::int64_t>& preference) {
    std::unordered_map<ClipID, std::int64_t> counts;
    std::unordered_map<ClipID, std::string> keys;
    // Ordered by key and clip, so the choice does not hang on visiting order.
    std::map<std::string, std::vector<ClipID>> clipsOfKey;
    if (preference.empty()) return;
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (!candidates[i] || !preference.contains(index.entry(i).clip.id)) continue;
        const std::optional<std::string> key = index.entry(i).fileKey();
        if (!key) continue;
        const ClipID clip = index.entry(i).clip.id;
        if (counts[clip]++ == 0) {
            keys[clip] = *key;
            clipsOfKey[*key].push_back(clip);
        }
    }
    if (clipsOfKey.size() == keys.size()) return;
    const auto preferenceOf = [&](ClipID clip) { return preference.at(clip); };
    std::unordered_map<std::string, ClipID> chosen;
    for (const auto& [key, clips] : clipsOfKey)
        chosen[key] = *std::min_element(clips.begin(), clips.end(), [&](ClipID a, ClipID b) {
            if (preferenceOf(a) != preferenceOf(b)) return preferenceOf(a) < preferenceOf(b);
            if (counts[a] != counts[b]) return counts[a] > counts[b];
            return a.raw < b.raw;
        });
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (!candidates[i]) continue;
        const auto key = keys.find(index.entry(i).clip.id);
        if (key != keys.end() && chosen[key->second] != key->first) candidates[i] = false;
    }
}

namespace {

// Each shot's stretch of the others within the window of its time, as
// places in `order`. In time order they lie in one stretch around it, found
// by halving, as a rounded difference of times grows with the distance. A
// time that is not finite leaves each shot every later one, in rank order.
struct TimeWindows {
    const std::vector<double>& times;
    double window;
    std::vector<std::size_t> order; // places by time
    std::vector<std::size_t> slot; // each place's position in `order`
    std::vector<std::pair<std::size_t, std::size_t>> stretch;

    TimeWindows(const std::vector<double>& shotTimes, double takeWindow)
        : times(shotTimes), window(takeWindow), order(times.size()), slot(times.size()), stretch(times.size()) {
        const std::size_t count = times.size();
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::iota(slot.begin(), slot.end(), std::size_t{0});
        if (!std::all_of(times.begin(), times.end(), [](double t) { return std::isfinite(t); })) {
            for (std::size_t l = 0; l < count; ++l) stretch[l] = {l + 1, count};
            return;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
        for (std::size_t q = 0; q < count; ++q) slot[order[q]] = q;
        for (std::size_t l = 0; l < count; ++l) {
            const auto at = order.begin() + static_cast<std::ptrdiff_t>(slot[l]);
            const auto from = std::partition_point(order.begin(), at, [&](std::size_t k) { return !within(k, l); });
            const auto to = std::partition_point(at, order.end(), [&](std::size_t k) { return within(k, l); });
            stretch[l] = {static_cast<std::size_t>(from - order.begin()), static_cast<std::size_t>(to - order.begin())};
        }
    }

    bool within(std::size_t a, std::size_t b) const { return std::abs(times[a] - times[b]) <= window; }
};

// The group's best take first: one with a matching note, then one not much
// shorter than the longest, then the sharpest.
void bestTakeFirst(RankedList& members, const TakeMeasures& measures) {
    double longest = 0;
    for (const auto& member : members) longest = std::max(longest, measures.length(member.first));
    std::stable_sort(members.begin(), members.end(), [&](const auto& a, const auto& b) {
        const bool noteA = measures.hasMatchingNote(a.first);
        const bool noteB = measures.hasMatchingNote(b.first);
        if (noteA != noteB) return noteA;
        if (longest > 0) {
            const bool shortA = measures.length(a.first) < 0.4 * longest;
            const bool shortB = measures.length(b.first) < 0.4 * longest;
            if (shortA != shortB) return shortB;
        }
        return measures.sharpness(a.first) > measures.sharpness(b.first);
    });
}

} // namespace

std::pair<RankedList, TakeGroups> groupTakes(const RankedList& ranked, float takeSimilarity, double takeWindow,
                                             const TakeMeasures& measures) {
    if (ranked.size() < 2 || !(takeSimilarity <= 1)) return {ranked, {}};
    const std::size_t count = ranked.size();
    std::vector<double> times(count);
    for (std::size_t k = 0; k < count; ++k) times[k] = measures.time(ranked[k].first);
    const TimeWindows windows(times, takeWindow);

    RankedList kept;
    TakeGroups groups;
    std::vector<bool> grouped(count, false);
    // The comparisons are most of the work: those of a run of places are
    // made at once on the worker threads, for every place of the run that is
    // not yet in a group, as each could still lead one. A run holds about
    // `budget` comparisons however wide the window. Its places are taken in
    // time order, so that the mean rows of one window serve the next.
    constexpr std::size_t budget = 1 << 20;
    std::vector<std::vector<std::size_t>> nears;
    std::vector<std::vector<float>> likeness;
    std::vector<std::size_t> inTime;
    for (std::size_t first = 0; first < count;) {
        std::size_t last = first;
        for (std::size_t comparisons = 0; last < count && comparisons < budget; ++last)
            comparisons += windows.stretch[last].second - windows.stretch[last].first + 1;
        nears.resize(last - first);
        likeness.resize(last - first);
        inTime.resize(last - first);
        std::iota(inTime.begin(), inTime.end(), first);
        std::sort(inTime.begin(), inTime.end(),
                  [&](std::size_t a, std::size_t b) { return windows.slot[a] < windows.slot[b]; });
        forEachRange(last - first, 16, [&](std::size_t begin, std::size_t end) {
            for (std::size_t t = begin; t < end; ++t) {
                const std::size_t l = inTime[t];
                std::vector<std::size_t>& near = nears[l - first];
                near.clear();
                if (!grouped[l])
                    for (std::size_t q = windows.stretch[l].first; q < windows.stretch[l].second; ++q)
                        if (const std::size_t k = windows.order[q]; k > l && !grouped[k] && windows.within(k, l))
                            near.push_back(k);
                std::sort(near.begin(), near.end());
                likeness[l - first].resize(near.size());
                for (std::size_t n = 0; n < near.size(); ++n)
                    likeness[l - first][n] = measures.similarity(ranked[l].first, ranked[near[n]].first);
            }
        });
        for (std::size_t l = first; l < last; ++l) {
            if (grouped[l]) continue;
            grouped[l] = true;
            RankedList members{ranked[l]};
            for (std::size_t n = 0; n < nears[l - first].size(); ++n) {
                const std::size_t k = nears[l - first][n];
                if (!grouped[k] && likeness[l - first][n] >= takeSimilarity) {
                    grouped[k] = true;
                    members.push_back(ranked[k]);
                }
            }
            if (members.size() == 1) {
                kept.push_back(ranked[l]);
                continue;
            }
            bestTakeFirst(members, measures);
            kept.emplace_back(members.front().first, ranked[l].second);
            groups[members.front().first] = RankedList(members.begin() + 1, members.end());
        }
        first = last;
    }
    return {kept, groups};
}

RankedList diversify(const RankedList& ranked, std::size_t k, const SearchIndex& index, float lambda) {
    RankedList chosen;
    std::vector<std::size_t> rest(ranked.size()); // places in the ranked list
    std::iota(rest.begin(), rest.end(), std::size_t{0});
    // The likeness of each element to the closest of the first taken[e]
    // chosen ones. It is brought up to date only for an element that could
    // still be the next choice: the likeness only grows as choices are taken
    // in, so with lambda at most 1 a value only falls, and an element whose
    // last value is no better than the best so far cannot be chosen. Most
    // elements of a window drop out so, and the choices are the ones every
    // pair compared would give.
    std::vector<float> closest(ranked.size(), -std::numeric_limits<float>::infinity());
    std::vector<std::size_t> taken(ranked.size(), 0);
    const bool falling = lambda <= 1;
    const auto valueOf = [&](std::size_t e) {
        return lambda * ranked[e].second - (1 - lambda) * (chosen.empty() ? 0.0f : closest[e]);
    };
    while (chosen.size() < k && !rest.empty()) {
        std::size_t best = 0;
        float bestValue = -std::numeric_limits<float>::infinity();
        for (std::size_t c = 0; c < rest.size(); ++c) {
            const std::size_t e = rest[c];
            if (falling && taken[e] > 0 && !(valueOf(e) > bestValue)) continue;
            for (; taken[e] < chosen.size(); ++taken[e])
                closest[e] = std::max(closest[e], meanSimilarity(index, ranked[e].first, chosen[taken[e]].first));
            if (const float value = valueOf(e); value > bestValue) {
                bestValue = value;
                best = c;
            }
        }
        chosen.push_back(ranked[rest[best]]);
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return chosen;
}

} // namespace tarnix
