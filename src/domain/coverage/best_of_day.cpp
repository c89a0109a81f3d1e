/*
 * Chooses the strongest shots for each part of the day. Candidates are grouped by chapter, and
 * each group is scored, ranked and thinned by itself, so a score means something only against
 * others of its chapter. The walk down the ranking is greedy: a shot enters when it is unlike
 * those already picked, until the limit is reached. The groups hold pointers into the caller's
 * vector, which has to stay unchanged during the call.
 */
#include "domain/coverage/best_of_day.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace tarnix::BestOfDay {
namespace {

template <class Trait>
std::vector<double> normalized(const std::vector<const BestCandidate*>& candidates, Trait trait) {
    std::vector<std::optional<double>> values;
    values.reserve(candidates.size());
    for (const BestCandidate* candidate : candidates) values.push_back(trait(*candidate));
    return normalize(values);
}

std::optional<std::vector<Pick>> pickOfPart(const std::vector<const BestCandidate*>& part, std::int64_t count,
                                            const Weights& weights, const Similarity& similarity) {
    std::vector<const BestCandidate*> left;
    // A candidate of unknown length stays in; only a known length under 1.5 seconds drops it.
    for (const BestCandidate* candidate : part)
        if (!candidate->traits.length || *candidate->traits.length >= minimumLength) left.push_back(candidate);
    const auto size = static_cast<std::int64_t>(left.size());
    if (size < minimumCandidates) return std::nullopt;
    // At most half of what is left is picked, however large the count: 7 candidates and a count of
    // 5 give min(3, 5) = 3.
    const std::int64_t limit = std::min(size / 2, count);

    const auto appeal = normalized(left, [](const BestCandidate& c) { return c.appeal; });
    const auto steady = normalized(left, [](const BestCandidate& c) { return TakeRanking::steadiness(c.traits); });
    const auto exposure = normalized(left, [](const BestCandidate& c) { return TakeRanking::exposure(c.traits); });
    const auto face = normalized(left, [](const BestCandidate& c) { return c.traits.face; });
    const auto sharp = normalized(left, [](const BestCandidate& c) { return c.traits.sharpness; });
    std::vector<double> scores(left.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        scores[i] = weights.appeal * appeal[i] + weights.steady * steady[i] + weights.exposure * exposure[i] +
                    weights.face * face[i] + weights.sharp * sharp[i];

    std::vector<std::size_t> order(left.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Equal scores fall back to the lower id, so with distinct ids the ranking does not hang on
    // the order the candidates came in.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (scores[a] != scores[b]) return scores[a] > scores[b];
        return left[a]->id < left[b]->id;
    });

    std::vector<Pick> picks;
    for (std::size_t i : order) {
        if (static_cast<std::int64_t>(picks.size()) >= limit) break;
        const BestCandidate& candidate = *left[i];
        // The comparison is with picks only. A shot that resembles a skipped one but none of the
        // picks can still enter.
        const bool repeats = std::any_of(picks.begin(), picks.end(), [&](const Pick& earlier) {
            return similarity(earlier.id, candidate.id) >= duplicate;
        });
        if (repeats) continue;
        Pick chosen{candidate.id, {}};
        // These are scores relative to the other candidates of the part, not raw traits, so the
        // same shot may earn a reason in one part and not in another.
        if (steady[i] > 1) chosen.reasons.emplace_back("steady");
        if (face[i] > 1) chosen.reasons.emplace_back("faces clear");
        if (candidate.takes > 1) chosen.reasons.push_back("best of " + std::to_string(candidate.takes) + " takes");
        picks.push_back(std::move(chosen));
    }
    return picks;
}

} // namespace

std::vector<double> normalize(const std::vector<std::optional<double>>& values) {
    return TakeRanking::standardScores(values, 0);
}

std::map<std::string, std::vector<Pick>> pick(const std::vector<BestCandidate>& candidates, std::int64_t count,
                                              const Weights& weights, const Similarity& similarity) {
    std::map<std::string, std::vector<const BestCandidate*>> parts;
    for (const BestCandidate& candidate : candidates) parts[candidate.chapter].push_back(&candidate);
    std::map<std::string, std::vector<Pick>> picked;
    for (const auto& [chapter, part] : parts) {
        // Too few candidates leave the chapter out of the map, while a count of 0 leaves it in
        // with an empty list.
        if (auto picks = pickOfPart(part, count, weights, similarity)) picked[chapter] = std::move(*picks);
    }
    return picked;
}

} // namespace tarnix::BestOfDay
