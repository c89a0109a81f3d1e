#include "core/search/ranking_engine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>

#include "core/search/attribute_values.h"
#include "core/search/facets.h"
#include "core/search/parallel_ranges.h"
#include "core/search/shot_signals.h"
#include "core/search/takes.h"

namespace tarnix {

namespace {

void sortByScore(RankedList& list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
}

// The first `count` elements as a stable sort of a list in index order
// would place them: equal scores keep index order.
void sortByScore(RankedList& list, std::size_t count) {
    std::partial_sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count), list.end(),
                      [](const auto& a, const auto& b) {
                          return a.second > b.second || (a.second == b.second && a.first < b.first);
                      });
}

// Candidate positions whose value passes, best first, ties in index order.
std::vector<std::size_t> rankedBy(const std::vector<std::size_t>& candidates,
                                  const std::function<float(std::size_t)>& value,
                                  const std::function<bool(std::size_t)>& keep) {
    std::vector<std::size_t> list;
    for (const std::size_t i : candidates)
        if (keep(i)) list.push_back(i);
    std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) { return value(a) > value(b); });
    return list;
}

std::vector<float> fusedScores(const RunState& run, const std::vector<std::size_t>& candidates,
                               const std::vector<bool>& isCandidate, bool feedback) {
    const RankingOptions& options = run.inputs.options;
    const auto weight = [&](std::size_t i) { return run.weights[i]; };
    const auto boosts = [&](const Signal& signal, float s) {
        if (signal.ocr > 0) s += signal.ocr * options.ocrBoost;
        if (signal.said > 0) s += signal.said * options.transcriptBoost;
        if (signal.sound) s += options.soundBoost;
        if (signal.label) s += options.labelBoost;
        if (signal.person) s += options.personBoost;
        return s;
    };
    std::vector<float> scores(run.base.size(), 0.0f);
    switch (options.fusion) {
    case RankingOptions::Fusion::additive:
        for (const std::size_t i : candidates) {
            const Signal& signal = run.signals[i];
            float s = run.base[i];
            if (signal.note > 0) s += signal.note * options.noteBoost;
            s = boosts(signal, s);
            scores[i] = options.feedbackWeight * signal.like + signal.about * options.semanticBoost + s +
                        options.preferWeight * weight(i);
        }
        break;
    case RankingOptions::Fusion::zscore: {
        const auto [m, d] = maskedMeanAndDeviation(run.base, isCandidate);
        float lm = 0;
        float ld = 1;
        if (feedback) {
            std::vector<float> likes(run.signals.size());
            std::vector<bool> mask(run.signals.size());
            for (std::size_t i = 0; i < likes.size(); ++i) {
                likes[i] = run.signals[i].like;
                mask[i] = isCandidate[i] && run.visual[i];
            }
            std::tie(lm, ld) = maskedMeanAndDeviation(likes, mask);
        }
        float anchor = 0;
        if (options.noteBoost > 0 && !run.inputs.annotated.empty())
            if (const auto value = notePageAnchor(options.notePage, run.base, isCandidate)) anchor = (*value - m) / d;
        for (const std::size_t i : candidates) {
            const Signal& signal = run.signals[i];
            const float z = (run.base[i] - m) / d;
            float s = signal.note > 0 ? options.noteBoost * signal.note + std::max(anchor, z) : z;
            s = boosts(signal, s);
            s = signal.about * options.semanticBoost + signal.grammar + s;
            if (feedback && run.visual[i]) s += options.feedbackWeight * (signal.like - lm) / ld;
            scores[i] = s + options.preferWeight * weight(i);
        }
        break;
    }
    case RankingOptions::Fusion::rrf: {
        const auto all = [](std::size_t) { return true; };
        const auto signal = [&](std::size_t i) -> const Signal& { return run.signals[i]; };
        const auto inOrder = [](std::size_t) { return 0.0f; };
        std::vector<std::pair<std::vector<std::size_t>, float>> lists{
            {rankedBy(
                 candidates, [&](std::size_t i) { return run.base[i]; }, all),
             1.0f},
            {rankedBy(
                 candidates, [&](std::size_t i) { return signal(i).note; },
                 [&](std::size_t i) { return signal(i).note > 0; }),
             options.noteBoost},
            {rankedBy(
                 candidates, [&](std::size_t i) { return signal(i).ocr; },
                 [&](std::size_t i) { return signal(i).ocr > 0; }),
             options.ocrBoost},
            {rankedBy(
                 candidates, [&](std::size_t i) { return signal(i).said; },
                 [&](std::size_t i) { return signal(i).said > 0; }),
             options.transcriptBoost},
            {rankedBy(candidates, inOrder, [&](std::size_t i) { return signal(i).sound; }), options.soundBoost},
            {rankedBy(candidates, inOrder, [&](std::size_t i) { return signal(i).label; }), options.labelBoost},
            {rankedBy(candidates, weight, [&](std::size_t i) { return weight(i) > 0; }), options.preferWeight},
            {rankedBy(
                 candidates, [&](std::size_t i) { return signal(i).about; },
                 [&](std::size_t i) { return signal(i).about > 0; }),
             options.semanticBoost},
        };
        if (feedback) {
            std::vector<std::size_t> liked = rankedBy(
                candidates, [&](std::size_t i) { return signal(i).like; }, all);
            liked.resize(
                std::min(liked.size(), static_cast<std::size_t>(std::max<std::int64_t>(3 * run.inputs.limit, 30))));
            lists.emplace_back(std::move(liked), options.feedbackWeight);
        }
        scores = reciprocalRankFusion(lists, run.base.size(), 60);
        break;
    }
    }
    return scores;
}

std::vector<std::size_t> positionsOf(const RankedList& list, std::size_t count) {
    std::vector<std::size_t> positions;
    for (std::size_t k = 0; k < std::min(count, list.size()); ++k) positions.push_back(list[k].first);
    return positions;
}

// The reasons of the shots that become results and of the takes under them.
void giveReasons(RunState& run, const RankedList& results, const TakeGroups& groups, const SignalFiller& filler,
                 const std::vector<SearchIndex::ShotScore>& scores) {
    const auto give = [&](std::size_t i) { run.hits[i]->why = filler.fill(i, scores[i], true).second.why; };
    for (const auto& [i, score] : results) {
        give(i);
        if (const auto group = groups.find(i); group != groups.end())
            for (const auto& take : group->second) give(take.first);
    }
}

std::size_t pageSize(std::int64_t value) { return static_cast<std::size_t>(std::max<std::int64_t>(value, 0)); }

} // namespace

std::vector<bool> predicateMask(const FilterPredicate& predicate, const SearchIndex& index) {
    std::vector<bool> mask(index.size());
    for (std::size_t i = 0; i < index.size(); ++i) mask[i] = matches(predicate, index.values(i));
    return mask;
}

std::pair<float, float> maskedMeanAndDeviation(const std::vector<float>& values, const std::vector<bool>& mask) {
    double sum = 0;
    double squares = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!mask[i]) continue;
        sum += values[i];
        squares += static_cast<double>(values[i]) * values[i];
        ++n;
    }
    if (n < 2) return {0.0f, 1.0f};
    const double mean = sum / static_cast<double>(n);
    const double deviation = std::sqrt(std::max(squares / static_cast<double>(n) - mean * mean, 0.0));
    return {static_cast<float>(mean), std::max(static_cast<float>(deviation), 0.0001f)};
}

std::optional<float> notePageAnchor(std::int64_t k, const std::vector<float>& values, const std::vector<bool>& mask) {
    if (k <= 0) return std::nullopt;
    std::vector<float> masked;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (mask[i]) masked.push_back(values[i]);
    if (masked.empty()) return std::nullopt;
    const std::size_t nth = std::min(static_cast<std::size_t>(k), masked.size()) - 1;
    std::nth_element(masked.begin(), masked.begin() + static_cast<std::ptrdiff_t>(nth), masked.end(), std::greater<>());
    return masked[nth];
}

std::vector<float> reciprocalRankFusion(const std::vector<std::pair<std::vector<std::size_t>, float>>& lists,
                                        std::size_t count, float k) {
    std::vector<float> fused(count, 0.0f);
    for (const auto& [list, weight] : lists) {
        if (!(weight > 0)) continue;
        for (std::size_t r = 0; r < list.size(); ++r) fused[list[r]] += weight / (k + static_cast<float>(r + 1));
    }
    return fused;
}

SearchResponse rankShots(const RankInputs& inputs) {
    const SearchIndex& index = *inputs.index;
    const RankingOptions& options = inputs.options;
    const ParsedQuery& parsed = inputs.parsed;
    const std::size_t count = index.size();
    const std::shared_ptr<const ValueWords> words = inputs.words ? inputs.words : ValueWords::of(index);

    PredicateMasks masks = inputs.masks;
    if (masks.size() != inputs.predicates.size()) {
        masks.clear();
        for (const FilterPredicate& predicate : inputs.predicates)
            masks.push_back(std::make_shared<const std::vector<bool>>(predicateMask(predicate, index)));
    }
    std::vector<bool> isCandidate(count, true);
    for (const auto& mask : masks)
        for (std::size_t i = 0; i < count; ++i) isCandidate[i] = isCandidate[i] && (*mask)[i];
    if (parsed.takesShot) {
        for (std::size_t i = 0; i < count; ++i) {
            if (index.entry(i).shot.id != *parsed.takesShot) continue;
            const std::vector<bool> takes = takesMask(i, index, options);
            for (std::size_t k = 0; k < count; ++k) isCandidate[k] = isCandidate[k] && takes[k];
            break;
        }
    }
    if (options.foldDuplicates) foldDuplicateClips(index, isCandidate, inputs.duplicatePreference);

    std::vector<Facet> facets = inputs.facets ? *inputs.facets : countFacets(*words, inputs.predicates, masks);
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < count; ++i)
        if (isCandidate[i]) candidates.push_back(i);
    auto matching = static_cast<std::int64_t>(candidates.size());

    if (!inputs.q) {
        std::vector<ShotResult> results =
            browseResults(sortByResultOrder(candidates, parsed.order.value_or(ResultOrder::oldest), index), index);
        return SearchResponse(std::move(results), facets, matching, facets, matching);
    }

    RunState run{inputs,
                 *words,
                 {},
                 std::vector<char>(count),
                 std::vector<Signal>(count),
                 std::vector<std::optional<HitInfo>>(count),
                 {inputs.feedback.positives.begin(), inputs.feedback.positives.end()},
                 std::vector<ShotID>(count),
                 std::vector<float>(count)};
    // The feedback examples are found in the same pass over the records.
    const bool examples = options.feedbackWeight > 0;
    const std::unordered_set<ShotID> negatives(inputs.feedback.negatives.begin(), inputs.feedback.negatives.end());
    constexpr char positive = 1;
    constexpr char negative = 2;
    std::vector<char> exampleRoles(examples ? count : 0);
    forEachRange(count, 1024, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const IndexEntry& entry = index.entry(i);
            run.shots[i] = entry.shot.id;
            run.weights[i] = static_cast<float>(entry.clip.weight);
            run.visual[i] = entry.clip.hasPicture();
            if (examples)
                exampleRoles[i] = static_cast<char>((run.positives.contains(entry.shot.id) ? positive : 0) |
                                                    (negatives.contains(entry.shot.id) ? negative : 0));
        }
    });

    std::unordered_map<std::size_t, std::vector<double>> personTimes;
    if (!inputs.seen.empty()) {
        for (const std::size_t i : candidates) {
            const Shot& shot = index.entry(i).shot;
            const auto times = inputs.seen.find(shot.clipID);
            if (times == inputs.seen.end()) continue;
            std::vector<double> kept;
            for (const double t : times->second)
                if (t >= shot.range.start - options.personWindow && t < shot.range.end + options.personWindow)
                    kept.push_back(t);
            if (!kept.empty()) personTimes.emplace(i, std::move(kept));
        }
    }
    // The example means and the concepts are read off the mean rows in the
    // query's pass over them.
    const auto exampleMean = [&](char role) {
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i < exampleRoles.size(); ++i)
            if (exampleRoles[i] & role) positions.push_back(i);
        return index.exampleMean(positions);
    };
    std::vector<std::vector<float>> vectors{*inputs.q};
    const std::vector<float> positiveMean = exampleMean(positive);
    const std::vector<float> negativeMean = exampleMean(negative);
    for (const std::vector<float>* vector : {&positiveMean, &negativeMean})
        if (!vector->empty()) vectors.push_back(*vector);
    vectors.insert(vectors.end(), inputs.decomposed.begin(), inputs.decomposed.end());
    std::vector<std::vector<float>> similarities = index.meanSimilarities(vectors);
    auto similarity = similarities.begin();
    const std::vector<SearchIndex::ShotScore> shotScores =
        index.shotScores(*inputs.q, *similarity++, options, personTimes, isCandidate);
    std::vector<float> positiveMeans = positiveMean.empty() ? std::vector<float>{} : std::move(*similarity++);
    std::vector<float> negativeMeans = negativeMean.empty() ? std::vector<float>{} : std::move(*similarity++);
    run.base.resize(count);
    for (std::size_t i = 0; i < count; ++i) run.base[i] = shotScores[i].score;
    if (std::find(run.visual.begin(), run.visual.end(), false) != run.visual.end()) {
        double sum = 0;
        std::size_t visualCandidates = 0;
        for (const std::size_t i : candidates)
            if (run.visual[i]) {
                sum += run.base[i];
                ++visualCandidates;
            }
        if (visualCandidates > 0) {
            const auto mean = static_cast<float>(sum / static_cast<double>(visualCandidates));
            for (std::size_t i = 0; i < count; ++i)
                if (!run.visual[i]) run.base[i] = mean;
        }
    }
    if (!inputs.decomposed.empty()) {
        std::vector<float> least(count, std::numeric_limits<float>::max());
        for (const std::vector<float>& conceptVector : inputs.decomposed) {
            const auto scores = index.shotScores(conceptVector, *similarity++, options, {}, isCandidate);
            for (std::size_t i = 0; i < count; ++i) least[i] = std::min(least[i], scores[i].score);
        }
        for (std::size_t i = 0; i < count; ++i)
            run.base[i] = (1 - options.conceptWeight) * run.base[i] + options.conceptWeight * least[i];
    }

    const bool feedback = !positiveMeans.empty() || !negativeMeans.empty();
    const SignalFiller filler(run, std::move(positiveMeans), std::move(negativeMeans));
    forEachRange(candidates.size(), 2048, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t i = candidates[k];
            auto [signal, hit] = filler.fill(i, shotScores[i], false);
            run.signals[i] = signal;
            run.hits[i] = std::move(hit);
        }
    });

    const std::vector<float> fused = fusedScores(run, candidates, isCandidate, feedback);
    RankedList scored;
    scored.reserve(candidates.size());
    for (const std::size_t i : candidates) scored.emplace_back(i, fused[i]);

    if (options.matchFloor > 0 && !parsed.text.empty() && !parsed.likeShot) {
        std::erase_if(scored, [&](const auto& element) {
            const std::size_t i = element.first;
            return !run.signals[i].hasTextEvidence() && !run.positives.contains(run.shots[i]) &&
                   (!run.visual[i] || run.base[i] < options.matchFloor);
        });
        matching = static_cast<std::int64_t>(scored.size());
    }

    const std::size_t limit = pageSize(inputs.limit);
    const std::size_t beyond = pageSize(inputs.beyond);
    const bool grouping = options.takes && !parsed.takesShot && !parsed.likeShot;
    const auto measures = [&](std::function<bool(std::size_t)> hasMatchingNote) {
        return TakeMeasures{
            [&](std::size_t i) { return shotTime(index, i); },
            [&](std::size_t i) { return index.entry(i).shot.range.duration(); },
            [&](std::size_t i) {
                const auto& numeric = index.entry(i).numeric;
                const auto found = numeric.find("sharpness");
                return found == numeric.end() ? -1.0 : found->second;
            },
            std::move(hasMatchingNote),
            [&](std::size_t a, std::size_t b) { return meanSimilarity(index, a, b); },
        };
    };

    if (parsed.order && *parsed.order != ResultOrder::best) {
        sortByScore(scored);
        auto [grouped, groups] = grouping && scored.size() > 1
                                     ? groupTakes(scored, options.takeSimilarity, options.takeWindow,
                                                  measures([](std::size_t) { return false; }))
                                     : std::pair<RankedList, TakeGroups>{scored, {}};
        std::unordered_map<std::size_t, float> scoreOf;
        for (const auto& [i, score] : grouped) scoreOf.emplace(i, score);
        const std::vector<std::size_t> sorted =
            sortByResultOrder(positionsOf(grouped, grouped.size()), *parsed.order, index);
        RankedList results;
        for (std::size_t k = 0; k < std::min(limit + beyond, sorted.size()); ++k)
            results.emplace_back(sorted[k], scoreOf[sorted[k]]);
        auto [steering, base] = steeringFacetsOf(positionsOf(results, limit), *words);
        giveReasons(run, results, groups, filler, shotScores);
        return SearchResponse(buildResults(results, groups, run), facets, matching, steering, base);
    }

    const std::size_t depth = static_cast<std::size_t>(std::max<std::int64_t>(options.rerankDepth, 1));
    const std::size_t windowSize = std::min(std::max(depth * limit, std::size_t{30}), scored.size());
    // Only the window and what may follow it are ever read in order.
    sortByScore(scored, std::min(scored.size(), windowSize + beyond));
    RankedList window(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(windowSize));
    if (!inputs.rerankQuery.empty() && !window.empty()) {
        const auto rerank = index.rerankScores(inputs.rerankQuery, positionsOf(window, window.size()));
        std::vector<float> present;
        for (const auto& value : rerank)
            if (value) present.push_back(*value);
        if (present.size() >= 2) {
            const auto [m, d] = maskedMeanAndDeviation(present, std::vector<bool>(present.size(), true));
            for (std::size_t k = 0; k < window.size(); ++k)
                if (rerank[k]) window[k].second += (*rerank[k] - m) * options.rerankWeight / d;
            sortByScore(window);
        }
    }
    auto [grouped, groups] = grouping && window.size() > 1
                                 ? groupTakes(window, options.takeSimilarity, options.takeWindow,
                                              measures([&](std::size_t i) { return run.signals[i].note > 0; }))
                                 : std::pair<RankedList, TakeGroups>{window, {}};
    RankedList results =
        !parsed.likeShot && options.lambda < 1
            ? diversify(grouped, limit, index, options.lambda)
            : RankedList(grouped.begin(),
                         grouped.begin() + static_cast<std::ptrdiff_t>(std::min(limit, grouped.size())));
    const std::vector<std::size_t> page = positionsOf(results, results.size());
    if (beyond >= 1) {
        std::unordered_set<std::size_t> excluded(page.begin(), page.end());
        for (const std::size_t i : page)
            if (const auto group = groups.find(i); group != groups.end())
                for (const auto& take : group->second) excluded.insert(take.first);
        std::size_t taken = 0;
        for (const auto& element : grouped) {
            if (taken == beyond) break;
            if (excluded.insert(element.first).second) {
                results.push_back(element);
                ++taken;
            }
        }
        for (std::size_t k = windowSize; k < scored.size() && taken < beyond; ++k, ++taken)
            results.push_back(scored[k]);
    }
    auto [steering, base] = steeringFacetsOf(page, *words);
    giveReasons(run, results, groups, filler, shotScores);
    return SearchResponse(buildResults(results, groups, run), facets, matching, steering, base);
}

} // namespace tarnix
