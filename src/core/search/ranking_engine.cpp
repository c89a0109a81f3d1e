#include "core/search/ranking_engine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <unordered_set>

#include "core/search/attribute_values.h"
#include "core/search/facets.h"
#include "core/search/shot_signals.h"
#include "core/search/takes.h"
#include "domain/numeric/parallel_ranges.h"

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
                 const std::function<const SearchIndex::ShotScore&(std::size_t)>& scoreOf) {
    const auto give = [&](std::size_t i) { run.hits[i]->why = filler.fill(i, scoreOf(i), true).second.why; };
    for (const auto& [i, score] : results) {
        give(i);
        if (const auto group = groups.find(i); group != groups.end())
            for (const auto& take : group->second) give(take.first);
    }
}

std::size_t pageSize(std::int64_t value) { return static_cast<std::size_t>(std::max<std::int64_t>(value, 0)); }

// One ranking run, held between its passes over the index's rows so that
// runs over one index make those passes together.
class RankRun {
public:
    explicit RankRun(const RankInputs& inputs);

    // The run's answer when it scores nothing: a browse.
    std::optional<SearchResponse> browsed;

    // The vectors whose mean similarities the run reads: the query, the
    // example means, then the concepts.
    const std::vector<std::vector<float>>& meanVectors() const { return vectors_; }
    void takeMeans(std::vector<std::vector<float>> similarities);
    // The query, then each concept, over the candidates' frames.
    std::vector<SearchIndex::FrameQuery> frameQueries() const;
    // With the frame queries' scores, in their order.
    SearchResponse finish(std::vector<std::vector<SearchIndex::ShotScore>> scores);

    const SearchIndex& index() const { return *inputs_.index; }

private:
    const RankInputs& inputs_;
    std::shared_ptr<const ValueWords> words_;
    std::vector<bool> isCandidate_;
    std::vector<std::size_t> candidates_;
    std::vector<Facet> facets_;
    std::int64_t matching_ = 0;
    std::optional<RunState> run_;
    SearchIndex::PersonTimes personTimes_;
    std::vector<std::vector<float>> vectors_;
    bool positiveExamples_ = false;
    bool negativeExamples_ = false;
    std::vector<float> queryMeans_;
    std::vector<float> positiveMeans_;
    std::vector<float> negativeMeans_;
    std::vector<std::vector<float>> conceptMeans_;
};

RankRun::RankRun(const RankInputs& inputs)
    : inputs_(inputs), words_(inputs.words ? inputs.words : ValueWords::of(*inputs.index)) {
    const SearchIndex& index = *inputs.index;
    const RankingOptions& options = inputs.options;
    const ParsedQuery& parsed = inputs.parsed;
    const std::size_t count = index.size();

    PredicateMasks masks = inputs.masks;
    if (masks.size() != inputs.predicates.size()) {
        masks.clear();
        for (const FilterPredicate& predicate : inputs.predicates)
            masks.push_back(std::make_shared<const std::vector<bool>>(predicateMask(predicate, index)));
    }
    std::vector<bool>& isCandidate = isCandidate_;
    isCandidate.assign(count, true);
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

    facets_ = inputs.facets ? *inputs.facets : countFacets(*words_, inputs.predicates, masks);
    for (std::size_t i = 0; i < count; ++i)
        if (isCandidate[i]) candidates_.push_back(i);
    matching_ = static_cast<std::int64_t>(candidates_.size());

    if (!inputs.q) {
        std::vector<ShotResult> results =
            browseResults(sortByResultOrder(candidates_, parsed.order.value_or(ResultOrder::oldest), index), index);
        browsed.emplace(std::move(results), facets_, matching_, facets_, matching_);
        return;
    }

    // The feedback examples are found in one pass over the records; without
    // any the pass is not made.
    const bool examples =
        options.feedbackWeight > 0 && !(inputs.feedback.positives.empty() && inputs.feedback.negatives.empty());
    const std::unordered_set<ShotID> positives(inputs.feedback.positives.begin(), inputs.feedback.positives.end());
    const std::unordered_set<ShotID> negatives(inputs.feedback.negatives.begin(), inputs.feedback.negatives.end());
    constexpr char positive = 1;
    constexpr char negative = 2;
    std::vector<char> exampleRoles(examples ? count : 0);
    if (examples)
        forEachRange(count, 1024, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const ShotID shot = index.entry(i).shot.id;
                exampleRoles[i] = static_cast<char>((positives.contains(shot) ? positive : 0) |
                                                    (negatives.contains(shot) ? negative : 0));
            }
        });

    if (!inputs.seen.empty()) {
        for (const std::size_t i : candidates_) {
            const Shot& shot = index.entry(i).shot;
            const auto times = inputs.seen.find(shot.clipID);
            if (times == inputs.seen.end()) continue;
            std::vector<double> kept;
            for (const double t : times->second)
                if (t >= shot.range.start - options.personWindow && t < shot.range.end + options.personWindow)
                    kept.push_back(t);
            if (!kept.empty()) personTimes_.emplace(i, std::move(kept));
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
    vectors_.push_back(*inputs.q);
    for (const auto& [role, present] :
         {std::pair{positive, &positiveExamples_}, std::pair{negative, &negativeExamples_}})
        if (std::vector<float> mean = exampleMean(role); !mean.empty()) {
            vectors_.push_back(std::move(mean));
            *present = true;
        }
    vectors_.insert(vectors_.end(), inputs.decomposed.begin(), inputs.decomposed.end());
}

void RankRun::takeMeans(std::vector<std::vector<float>> similarities) {
    auto similarity = similarities.begin();
    queryMeans_ = std::move(*similarity++);
    if (positiveExamples_) positiveMeans_ = std::move(*similarity++);
    if (negativeExamples_) negativeMeans_ = std::move(*similarity++);
    conceptMeans_.assign(std::make_move_iterator(similarity), std::make_move_iterator(similarities.end()));
}

std::vector<SearchIndex::FrameQuery> RankRun::frameQueries() const {
    static const SearchIndex::PersonTimes nobody;
    std::vector<SearchIndex::FrameQuery> queries{
        {*inputs_.q, queryMeans_, inputs_.options, personTimes_, isCandidate_}};
    for (std::size_t c = 0; c < inputs_.decomposed.size(); ++c)
        queries.push_back({inputs_.decomposed[c], conceptMeans_[c], inputs_.options, nobody, isCandidate_});
    return queries;
}

SearchResponse RankRun::finish(std::vector<std::vector<SearchIndex::ShotScore>> scores) {
    const SearchIndex& index = *inputs_.index;
    const RankInputs& inputs = inputs_;
    const RankingOptions& options = inputs.options;
    const ParsedQuery& parsed = inputs.parsed;
    const std::size_t count = index.size();
    const std::vector<std::size_t>& candidates = candidates_;
    const std::vector<bool>& isCandidate = isCandidate_;
    const std::vector<Facet>& facets = facets_;
    std::int64_t matching = matching_;
    const std::shared_ptr<const ValueWords>& words = words_;
    // Made here rather than with the run: it holds several values for every
    // entry of the index, and runs ranked together finish one at a time.
    run_.emplace(RunState{inputs,
                          *words_,
                          {},
                          std::vector<char>(count),
                          std::vector<Signal>(count),
                          std::vector<std::optional<HitInfo>>(count),
                          {inputs.feedback.positives.begin(), inputs.feedback.positives.end()},
                          std::vector<ShotID>(count),
                          std::vector<float>(count)});
    RunState& run = *run_;
    forEachRange(count, 1024, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const IndexEntry& entry = index.entry(i);
            run.shots[i] = entry.shot.id;
            run.weights[i] = static_cast<float>(entry.clip.weight);
            run.visual[i] = entry.clip.hasPicture();
        }
    });
    // The frame scores are of the candidates alone, in their order; any other
    // entry keeps its mean similarity.
    const std::vector<SearchIndex::ShotScore>& found = scores.front();
    const auto frameScoreOf = [&](std::size_t i) -> const SearchIndex::ShotScore& {
        return found[static_cast<std::size_t>(std::lower_bound(candidates.begin(), candidates.end(), i) -
                                              candidates.begin())];
    };

    run.base = queryMeans_;
    for (std::size_t k = 0; k < candidates.size(); ++k) run.base[candidates[k]] = found[k].score;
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
        for (std::size_t c = 0; c < inputs.decomposed.size(); ++c) {
            std::vector<float> conceptScores = std::move(conceptMeans_[c]);
            for (std::size_t k = 0; k < candidates.size(); ++k) conceptScores[candidates[k]] = scores[c + 1][k].score;
            for (std::size_t i = 0; i < count; ++i) least[i] = std::min(least[i], conceptScores[i]);
        }
        for (std::size_t i = 0; i < count; ++i)
            run.base[i] = (1 - options.conceptWeight) * run.base[i] + options.conceptWeight * least[i];
    }

    const bool feedback = !positiveMeans_.empty() || !negativeMeans_.empty();
    const SignalFiller filler(run, std::move(positiveMeans_), std::move(negativeMeans_));
    forEachRange(candidates.size(), 2048, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t i = candidates[k];
            auto [signal, hit] = filler.fill(i, found[k], false);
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
        giveReasons(run, results, groups, filler, frameScoreOf);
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
    giveReasons(run, results, groups, filler, frameScoreOf);
    return SearchResponse(buildResults(results, groups, run), facets, matching, steering, base);
}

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

SearchResponse rankShots(const RankInputs& inputs) { return rankShotsTogether({&inputs}).front(); }

std::vector<SearchResponse> rankShotsTogether(const std::vector<const RankInputs*>& inputs) {
    std::vector<std::unique_ptr<RankRun>> runs;
    runs.reserve(inputs.size());
    for (const RankInputs* each : inputs) runs.push_back(std::make_unique<RankRun>(*each));
    std::vector<std::optional<SearchResponse>> responses(runs.size());
    std::vector<bool> done(runs.size(), false);
    for (std::size_t r = 0; r < runs.size(); ++r)
        if (runs[r]->browsed) {
            responses[r] = std::move(runs[r]->browsed);
            done[r] = true;
        }
    // The runs over one index share its passes: one over the mean rows for
    // every run's vectors, then one over the candidates' frame rows.
    for (std::size_t first = 0; first < runs.size(); ++first) {
        if (done[first]) continue;
        const SearchIndex& index = runs[first]->index();
        std::vector<std::size_t> together;
        for (std::size_t r = first; r < runs.size(); ++r)
            if (!done[r] && &runs[r]->index() == &index) together.push_back(r);
        std::vector<std::vector<float>> vectors;
        for (const std::size_t r : together)
            vectors.insert(vectors.end(), runs[r]->meanVectors().begin(), runs[r]->meanVectors().end());
        std::vector<std::vector<float>> similarities = index.meanSimilarities(vectors);
        auto similarity = similarities.begin();
        for (const std::size_t r : together) {
            const auto taken = static_cast<std::ptrdiff_t>(runs[r]->meanVectors().size());
            runs[r]->takeMeans({std::make_move_iterator(similarity), std::make_move_iterator(similarity + taken)});
            similarity += taken;
        }
        similarities.clear();
        std::vector<SearchIndex::FrameQuery> queries;
        std::vector<std::size_t> firstQuery;
        for (const std::size_t r : together) {
            firstQuery.push_back(queries.size());
            for (const SearchIndex::FrameQuery& query : runs[r]->frameQueries()) queries.push_back(query);
        }
        firstQuery.push_back(queries.size());
        std::vector<std::vector<SearchIndex::ShotScore>> scores = index.scoredShots(queries);
        for (std::size_t n = 0; n < together.size(); ++n) {
            const std::size_t r = together[n];
            responses[r] = runs[r]->finish(
                {std::make_move_iterator(scores.begin() + static_cast<std::ptrdiff_t>(firstQuery[n])),
                 std::make_move_iterator(scores.begin() + static_cast<std::ptrdiff_t>(firstQuery[n + 1]))});
            runs[r].reset();
            done[r] = true;
        }
    }
    std::vector<SearchResponse> answers;
    answers.reserve(responses.size());
    for (std::optional<SearchResponse>& response : responses) answers.push_back(std::move(*response));
    return answers;
}

} // namespace tarnix
