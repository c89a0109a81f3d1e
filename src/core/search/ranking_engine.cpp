/*
 * Ranks the shots of an index for one or several searches and builds their responses. Each search
 * becomes a RankRun, which filters the entries to candidates when it is made and answers at once
 * if there is no query vector. The other runs are grouped by index: their vectors share one pass
 * for mean similarities, then their frame queries share a second. Each run then finishes by
 * itself: base scores, signals, fusion into one score, the page, and last the reasons. Entry
 * positions in the index are the key that ties all these lists together.
 */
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

// Equal scores keep the order they came in, so for a reranked window that is the order before the
// rerank.
void sortByScore(RankedList& list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
}

// The first `count` elements as a stable sort of a list in index order
// would place them: equal scores keep index order.
void sortByScore(RankedList& list, std::size_t count) {
    // What lies past `count` is left in no particular order and must not be read as ranked.
    // `count` may not exceed the list's size.
    std::partial_sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count), list.end(),
                      [](const auto& a, const auto& b) {
                          return a.second > b.second || (a.second == b.second && a.first < b.first);
                      });
}

// Candidate positions whose value passes, best first, ties in index order.
std::vector<std::size_t> rankedBy(const std::vector<std::size_t>& candidates,
                                  const std::function<float(std::size_t)>& value,
                                  const std::function<bool(std::size_t)>& keep) {
    // The tie order comes from the stable sort below and holds because the candidates arrive in
    // ascending positions.
    std::vector<std::size_t> list;
    for (const std::size_t i : candidates)
        if (keep(i)) list.push_back(i);
    std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) { return value(a) > value(b); });
    return list;
}

// Text found in the picture or in speech counts by its strength, while sound, label and person add
// a fixed amount. With a score of 0.3, ocr 0.5 at a boost of 0.2 and a label boost of 0.1, the
// result is 0.3 + 0.1 + 0.1 = 0.5.
float withBoosts(const RankingOptions& options, const Signal& signal, float s) {
    if (signal.ocr > 0) s += signal.ocr * options.ocrBoost;
    if (signal.said > 0) s += signal.said * options.transcriptBoost;
    if (signal.sound) s += options.soundBoost;
    if (signal.label) s += options.labelBoost;
    if (signal.person) s += options.personBoost;
    return s;
}

// Adds everything to the raw base score, so here the boosts are in units of similarity. In the
// z-score fusion the same options count in standard deviations instead.
void additiveScores(const RunState& run, const std::vector<std::size_t>& candidates, std::vector<float>& scores) {
    const RankingOptions& options = run.inputs.options;
    for (const std::size_t i : candidates) {
        const Signal& signal = run.signals[i];
        float s = run.base[i];
        if (signal.note > 0) s += signal.note * options.noteBoost;
        s = withBoosts(options, signal, s);
        scores[i] = options.feedbackWeight * signal.like + signal.about * options.semanticBoost + s +
                    options.preferWeight * run.weights[i];
    }
}

void zscoreScores(const RunState& run, const std::vector<std::size_t>& candidates, const std::vector<bool>& isCandidate,
                  bool feedback, std::vector<float>& scores) {
    const RankingOptions& options = run.inputs.options;
    // Standardising over the candidates alone makes a score relative to this search: a base of
    // 0.30 with mean 0.22 and deviation 0.04 becomes 2. The deviation is at least 0.0001, so the
    // divisions below cannot be by zero.
    const auto [m, d] = maskedMeanAndDeviation(run.base, isCandidate);
    float lm = 0;
    float ld = 1;
    if (feedback) {
        std::vector<float> likes(run.signals.size());
        std::vector<bool> mask(run.signals.size());
        for (std::size_t i = 0; i < likes.size(); ++i) {
            likes[i] = run.signals[i].like;
            // Only pictured candidates set the scale of the likeness, as only they are moved by it
            // in the loop below.
            mask[i] = isCandidate[i] && run.visual[i];
        }
        std::tie(lm, ld) = maskedMeanAndDeviation(likes, mask);
    }
    // Stays 0, the candidates' mean in standardised terms, when there is no anchor to take.
    float anchor = 0;
    if (options.noteBoost > 0 && !run.inputs.annotated.empty())
        if (const auto value = notePageAnchor(options.notePage, run.base, isCandidate)) anchor = (*value - m) / d;
    for (const std::size_t i : candidates) {
        const Signal& signal = run.signals[i];
        const float z = (run.base[i] - m) / d;
        // A shot with a matching note starts from the anchor even if its picture fits badly. With
        // an anchor of 1.5, a note of 1 and a boost of 0.5, a z of -0.4 gives 2.0 and a z of 2.2
        // gives 2.7.
        float s = signal.note > 0 ? options.noteBoost * signal.note + std::max(anchor, z) : z;
        s = withBoosts(options, signal, s);
        s = signal.about * options.semanticBoost + signal.grammar + s;
        if (feedback && run.visual[i]) s += options.feedbackWeight * (signal.like - lm) / ld;
        scores[i] = s + options.preferWeight * run.weights[i];
    }
}

// Fuses by place and not by value, so signals on different scales need no standardising. Each
// signal ranks just the shots that have it, and its boost becomes the weight of its list.
std::vector<float> rrfScores(const RunState& run, const std::vector<std::size_t>& candidates, bool feedback) {
    const RankingOptions& options = run.inputs.options;
    const auto weight = [&](std::size_t i) { return run.weights[i]; };
    const auto all = [](std::size_t) { return true; };
    const auto signal = [&](std::size_t i) -> const Signal& { return run.signals[i]; };
    // Sound and label are yes or no, so their lists have nothing to sort by; a constant value
    // leaves them in index order.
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
        // Every candidate has a likeness, so the uncut list would reward even the least alike. It
        // keeps three pages but at least 30: a limit of 20 keeps 60, a limit of 5 keeps 30.
        liked.resize(
            std::min(liked.size(), static_cast<std::size_t>(std::max<std::int64_t>(3 * run.inputs.limit, 30))));
        lists.emplace_back(std::move(liked), options.feedbackWeight);
    }
    return reciprocalRankFusion(lists, run.base.size(), 60);
}

// The result has a place for every entry of the index, not just for the candidates, and is read by
// entry position. Entries that are no candidates stay at 0.
std::vector<float> fusedScores(const RunState& run, const std::vector<std::size_t>& candidates,
                               const std::vector<bool>& isCandidate, bool feedback) {
    std::vector<float> scores(run.base.size(), 0.0f);
    switch (run.inputs.options.fusion) {
    case RankingOptions::Fusion::additive:
        additiveScores(run, candidates, scores);
        break;
    case RankingOptions::Fusion::zscore:
        zscoreScores(run, candidates, isCandidate, feedback, scores);
        break;
    case RankingOptions::Fusion::rrf:
        scores = rrfScores(run, candidates, feedback);
        break;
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
    // Relies on fillSignals having set the hit of every candidate. Only `why` is taken from this
    // second fill, so the rest of the hit stays as it was.
    const auto give = [&](std::size_t i) { run.hits[i]->why = filler.fill(i, scoreOf(i), true).second.why; };
    for (const auto& [i, score] : results) {
        give(i);
        if (const auto group = groups.find(i); group != groups.end())
            for (const auto& take : group->second) give(take.first);
    }
}

// A negative count becomes 0 here; cast directly, it would wrap round to a huge size.
std::size_t pageSize(std::int64_t value) { return static_cast<std::size_t>(std::max<std::int64_t>(value, 0)); }

// The inputs' predicate masks, worked out here when the caller did not.
PredicateMasks predicateMasks(const RankInputs& inputs) {
    // Only the number of masks is compared, so a caller that passes its own must keep them in the
    // order of the predicates and made for this index. With no predicates both are empty and
    // nothing is worked out.
    if (inputs.masks.size() == inputs.predicates.size()) return inputs.masks;
    PredicateMasks masks;
    for (const FilterPredicate& predicate : inputs.predicates)
        masks.push_back(std::make_shared<const std::vector<bool>>(predicateMask(predicate, *inputs.index)));
    return masks;
}

// The entries every predicate lets through, narrowed to the takes of the
// query's shot and to the preferred copy of each media file.
std::vector<bool> candidateMask(const RankInputs& inputs, const PredicateMasks& masks) {
    const SearchIndex& index = *inputs.index;
    const std::size_t count = index.size();
    // Starts with everything let in, so a search without predicates keeps the whole index.
    std::vector<bool> isCandidate(count, true);
    for (const auto& mask : masks)
        for (std::size_t i = 0; i < count; ++i) isCandidate[i] = isCandidate[i] && (*mask)[i];
    if (inputs.parsed.takesShot) {
        for (std::size_t i = 0; i < count; ++i) {
            // The takes are found from the shot's own entry. If the index does not hold that shot,
            // the loop ends without narrowing anything.
            if (index.entry(i).shot.id != *inputs.parsed.takesShot) continue;
            const std::vector<bool> takes = takesMask(i, index, inputs.options);
            for (std::size_t k = 0; k < count; ++k) isCandidate[k] = isCandidate[k] && takes[k];
            break;
        }
    }
    // Comes last so that the fold works on the mask already narrowed by the filters and takes
    // above.
    if (inputs.options.foldDuplicates) foldDuplicateClips(index, isCandidate, inputs.duplicatePreference);
    return isCandidate;
}

// The roles are bits: a shot named in both lists holds 3 and counts towards both means.
constexpr char positiveExample = 1;
constexpr char negativeExample = 2;

// Each entry's part in the feedback examples, found in one pass over the
// records; without any examples the pass is not made and the list is empty.
std::vector<char> exampleRoles(const RankInputs& inputs) {
    const SearchIndex& index = *inputs.index;
    const SearchFeedback& feedback = inputs.feedback;
    // Written as "not above zero" so that a weight that is not a number also turns the examples
    // off.
    if (!(inputs.options.feedbackWeight > 0) || (feedback.positives.empty() && feedback.negatives.empty())) return {};
    const std::unordered_set<ShotID> positives(feedback.positives.begin(), feedback.positives.end());
    const std::unordered_set<ShotID> negatives(feedback.negatives.begin(), feedback.negatives.end());
    // A char for each entry and not a bool: the packed bits of a vector<bool> cannot be written by
    // several ranges at once without a data race.
    std::vector<char> roles(index.size());
    forEachRange(index.size(), 1024, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const ShotID shot = index.entry(i).shot.id;
            roles[i] = static_cast<char>((positives.contains(shot) ? positiveExample : 0) |
                                         (negatives.contains(shot) ? negativeExample : 0));
        }
    });
    return roles;
}

// The times a sought person was seen within the person window of each
// candidate shot.
SearchIndex::PersonTimes personTimesNear(const RankInputs& inputs, const std::vector<std::size_t>& candidates) {
    // Keyed by entry position, with no entry for a shot without times. The window is closed at its
    // start and open at its end: for a shot from 10 to 14 and a window of 2, times from 8 up to
    // but not including 16 are kept.
    SearchIndex::PersonTimes personTimes;
    for (const std::size_t i : candidates) {
        const Shot& shot = inputs.index->entry(i).shot;
        const auto times = inputs.seen.find(shot.clipID);
        if (times == inputs.seen.end()) continue;
        std::vector<double> kept;
        for (const double t : times->second)
            if (t >= shot.range.start - inputs.options.personWindow && t < shot.range.end + inputs.options.personWindow)
                kept.push_back(t);
        if (!kept.empty()) personTimes.emplace(i, std::move(kept));
    }
    return personTimes;
}

// The list with the takes of each leader folded under it, when the run
// groups takes.
std::pair<RankedList, TakeGroups> groupedTakes(const RankInputs& inputs, const RankedList& list,
                                               std::function<bool(std::size_t)> hasMatchingNote) {
    // Folding is also skipped when the search itself asks for the takes of a shot or for shots
    // like one, where it would hide the very results sought. The groups are then empty and each
    // shot stands alone.
    if (!inputs.options.takes || inputs.parsed.takesShot || inputs.parsed.likeShot || list.size() < 2)
        return {list, {}};
    const SearchIndex& index = *inputs.index;
    const TakeMeasures measures{
        [&](std::size_t i) { return shotTime(index, i); },
        [&](std::size_t i) { return index.entry(i).shot.range.duration(); },
        [&](std::size_t i) {
            const auto& numeric = index.entry(i).numeric;
            const auto found = numeric.find("sharpness");
            // The measure has to give a number for every position, so an entry without a sharpness
            // value reports -1.
            return found == numeric.end() ? -1.0 : found->second;
        },
        std::move(hasMatchingNote),
        [&](std::size_t a, std::size_t b) { return meanSimilarity(index, a, b); },
    };
    return groupTakes(list, inputs.options.takeSimilarity, inputs.options.takeWindow, measures);
}

// The window moved by the cross-encoder's scores, standardised over the
// shots it scored; fewer than two scored leave it as it is.
void rerankWindow(const RankInputs& inputs, RankedList& window) {
    if (inputs.rerankQuery.empty() || window.empty()) return;
    // The answers stand in the order of the window, so rerank[k] belongs to window[k]; one without
    // a value means that shot was not scored.
    const auto rerank = inputs.index->rerankScores(inputs.rerankQuery, positionsOf(window, window.size()));
    std::vector<float> present;
    for (const auto& value : rerank)
        if (value) present.push_back(*value);
    // A single score has no spread to be measured against, so it could not tell whether its shot
    // should rise or fall.
    if (present.size() < 2) return;
    const auto [m, d] = maskedMeanAndDeviation(present, std::vector<bool>(present.size(), true));
    // Scores of 0.2 and 0.6 have mean 0.4 and deviation 0.2, so with a weight of 0.3 their shots
    // move by -0.3 and +0.3. A shot without a rerank score keeps its old one and is sorted among
    // the rest.
    for (std::size_t k = 0; k < window.size(); ++k)
        if (rerank[k]) window[k].second += (*rerank[k] - m) * inputs.options.rerankWeight / d;
    sortByScore(window);
}

// After the page, up to `beyond` more: the grouped window's shots that are
// neither on the page nor folded under it, then the scored ones past the
// window.
void addBeyond(RankedList& results, const std::vector<std::size_t>& page, const RankedList& grouped,
               const TakeGroups& groups, const RankedList& scored, std::size_t windowSize, std::size_t beyond) {
    if (beyond == 0) return;
    // Starts from the page and adds the takes folded under it, since a take already shown beneath
    // its leader would otherwise turn up again as a result of its own.
    std::unordered_set<std::size_t> excluded(page.begin(), page.end());
    for (const std::size_t i : page)
        if (const auto group = groups.find(i); group != groups.end())
            for (const auto& take : group->second) excluded.insert(take.first);
    std::size_t taken = 0;
    for (const auto& element : grouped) {
        if (taken == beyond) break;
        // The insert reports whether the position was new, so this both tests for exclusion and
        // marks the shot as used.
        if (excluded.insert(element.first).second) {
            results.push_back(element);
            ++taken;
        }
    }
    // Reads `scored` up to windowSize + beyond at most, which is how far the caller must have
    // sorted it. These shots were neither reranked nor grouped.
    for (std::size_t k = windowSize; k < scored.size() && taken < beyond; ++k, ++taken) results.push_back(scored[k]);
}

// The shots a response shows, the takes folded under them, and the
// positions whose values steer the next query.
struct RankedPage {
    RankedList results;
    TakeGroups groups;
    // Holds the page proper, without the extra results wanted past it, so asking for more results
    // does not change the facets that steer.
    std::vector<std::size_t> steering;
};

// One ranking run, held between its passes over the index's rows so that
// runs over one index make those passes together.
class RankRun {
public:
    // If `browsed` is set afterwards, the run is done and the other steps must not be called.
    // Otherwise they go once each in this order: meanVectors, takeMeans, frameQueries, finish.
    explicit RankRun(const RankInputs& inputs);

    // The run's answer when it scores nothing: a browse.
    std::optional<SearchResponse> browsed;

    // The vectors whose mean similarities the run reads: the query, the
    // example means, then the concepts.
    const std::vector<std::vector<float>>& meanVectors() const { return vectors_; }
    // Takes one list for each of meanVectors(), in the same order, with a value for every entry of
    // the index.
    void takeMeans(std::vector<std::vector<float>> similarities);
    // The query, then each concept, over the candidates' frames.
    std::vector<SearchIndex::FrameQuery> frameQueries() const;
    // With the frame queries' scores, in their order.
    SearchResponse finish(std::vector<std::vector<SearchIndex::ShotScore>> scores);

    // Runs are put together by the address of this object, so two equal but separate indexes do
    // not share a pass.
    const SearchIndex& index() const { return *inputs_.index; }

private:
    // The query, then the mean of each kind of example there is, then the
    // concepts.
    void gatherMeanVectors();
    RunState& startRunState();
    // The query's frame scores over the candidates; entries without
    // pictures take the pictured candidates' mean, and concepts pull every
    // score towards the least alike of them.
    std::vector<float> baseScores(const RunState& run, const std::vector<std::vector<SearchIndex::ShotScore>>& scores);
    void fillSignals(RunState& run, const SignalFiller& filler, const std::vector<SearchIndex::ShotScore>& found) const;
    // The candidates with their fused scores, less those under the match
    // floor that no text speaks for.
    RankedList scoredCandidates(const RunState& run, bool feedback);
    // A page in the query's order (newest, oldest ...) among the matches.
    RankedPage pageInOrder(RankedList scored) const;
    // A page of the best: a window of the top scores reranked, its takes
    // grouped, then diversified.
    RankedPage pageOfBest(const RunState& run, RankedList scored) const;

    // Held by reference, so the inputs must outlive the run.
    const RankInputs& inputs_;
    std::shared_ptr<const ValueWords> words_;
    // The same set in two forms: a flag for each entry, and the positions in ascending order. Both
    // stay fixed once the constructor has filled them.
    std::vector<bool> isCandidate_;
    std::vector<std::size_t> candidates_;
    std::vector<Facet> facets_;
    // The number of candidates at first; the match floor lowers it when it removes shots.
    std::int64_t matching_ = 0;
    std::optional<RunState> run_;
    SearchIndex::PersonTimes personTimes_;
    std::vector<std::vector<float>> vectors_;
    // These two flags tell takeMeans which example vectors were sent, as either kind may be
    // missing from the list.
    bool positiveExamples_ = false;
    bool negativeExamples_ = false;
    // The mean similarities are filled by takeMeans and used up by finish, which moves them out; a
    // run can therefore be finished only once.
    std::vector<float> queryMeans_;
    std::vector<float> positiveMeans_;
    std::vector<float> negativeMeans_;
    std::vector<std::vector<float>> conceptMeans_;
};

RankRun::RankRun(const RankInputs& inputs)
    : inputs_(inputs), words_(inputs.words ? inputs.words : ValueWords::of(*inputs.index)) {
    const PredicateMasks masks = predicateMasks(inputs);
    isCandidate_ = candidateMask(inputs, masks);
    // Counted from the predicates' masks and not from the candidates, so folding duplicates or
    // narrowing to takes does not change the facets.
    facets_ = inputs.facets ? *inputs.facets : countFacets(*words_, inputs.predicates, masks);
    // Going through the positions upwards is what keeps the candidates sorted; the tie order in
    // rankedBy and the binary search in finish depend on it.
    for (std::size_t i = 0; i < isCandidate_.size(); ++i)
        if (isCandidate_[i]) candidates_.push_back(i);
    matching_ = static_cast<std::int64_t>(candidates_.size());

    if (!inputs.q) {
        const SearchIndex& index = *inputs.index;
        std::vector<ShotResult> results = browseResults(
            sortByResultOrder(candidates_, inputs.parsed.order.value_or(ResultOrder::oldest), index), index);
        // Nothing was scored, so no shots stand out to steer by: the facets and the count of all
        // matches fill the steering places as well.
        browsed.emplace(std::move(results), facets_, matching_, facets_, matching_);
        return;
    }
    if (!inputs.seen.empty()) personTimes_ = personTimesNear(inputs, candidates_);
    gatherMeanVectors();
}

void RankRun::gatherMeanVectors() {
    // The example means are read off the mean rows in the query's pass
    // over them, as are the concepts.
    const std::vector<char> roles = exampleRoles(inputs_);
    const auto exampleMean = [&](char role) {
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i < roles.size(); ++i)
            if (roles[i] & role) positions.push_back(i);
        return inputs_.index->exampleMean(positions);
    };
    // The query is pushed first whatever else follows; takeMeans counts on finding its
    // similarities at the front.
    vectors_.push_back(*inputs_.q);
    for (const auto& [role, present] :
         {std::pair{positiveExample, &positiveExamples_}, std::pair{negativeExample, &negativeExamples_}})
        if (std::vector<float> mean = exampleMean(role); !mean.empty()) {
            vectors_.push_back(std::move(mean));
            *present = true;
        }
    vectors_.insert(vectors_.end(), inputs_.decomposed.begin(), inputs_.decomposed.end());
}

void RankRun::takeMeans(std::vector<std::vector<float>> similarities) {
    // Walks the lists in the order gatherMeanVectors pushed them. With positive examples and two
    // concepts there are four: the query, the positives, then both concepts as the remainder.
    auto similarity = similarities.begin();
    queryMeans_ = std::move(*similarity++);
    if (positiveExamples_) positiveMeans_ = std::move(*similarity++);
    if (negativeExamples_) negativeMeans_ = std::move(*similarity++);
    conceptMeans_.assign(std::make_move_iterator(similarity), std::make_move_iterator(similarities.end()));
}

std::vector<SearchIndex::FrameQuery> RankRun::frameQueries() const {
    // Concepts are scored without the times of sought people; only the query gets those. It is
    // static so that it is still there after the return, however the queries hold it.
    static const SearchIndex::PersonTimes nobody;
    std::vector<SearchIndex::FrameQuery> queries{
        {*inputs_.q, queryMeans_, inputs_.options, personTimes_, isCandidate_}};
    // Concept c ends up at place c + 1, after the query, and baseScores reads its scores from
    // there. The concept means must already be in, so takeMeans comes first.
    for (std::size_t c = 0; c < inputs_.decomposed.size(); ++c)
        queries.push_back({inputs_.decomposed[c], conceptMeans_[c], inputs_.options, nobody, isCandidate_});
    return queries;
}

RunState& RankRun::startRunState() {
    const SearchIndex& index = *inputs_.index;
    const std::size_t count = index.size();
    // Made here rather than with the run: it holds several values for every
    // entry of the index, and runs ranked together finish one at a time.
    RunState& run = run_.emplace(RunState{inputs_,
                                          *words_,
                                          {},
                                          std::vector<char>(count),
                                          std::vector<Signal>(count),
                                          std::vector<std::optional<HitInfo>>(count),
                                          {inputs_.feedback.positives.begin(), inputs_.feedback.positives.end()},
                                          std::vector<ShotID>(count),
                                          std::vector<float>(count)});
    // Each range writes only its own positions, and none of these lists packs its elements into
    // shared bits.
    forEachRange(count, 1024, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const IndexEntry& entry = index.entry(i);
            run.shots[i] = entry.shot.id;
            run.weights[i] = static_cast<float>(entry.clip.weight);
            run.visual[i] = entry.clip.hasPicture();
        }
    });
    return run;
}

std::vector<float> RankRun::baseScores(const RunState& run,
                                       const std::vector<std::vector<SearchIndex::ShotScore>>& scores) {
    const std::size_t count = run.visual.size();
    const std::vector<std::size_t>& candidates = candidates_;
    // The frame scores are of the candidates alone, in their order; any other
    // entry keeps its mean similarity.
    std::vector<float> base = std::move(queryMeans_);
    // Score k belongs to candidate k, not to entry k, hence the step through `candidates`.
    for (std::size_t k = 0; k < candidates.size(); ++k) base[candidates[k]] = scores.front()[k].score;
    if (std::find(run.visual.begin(), run.visual.end(), false) != run.visual.end()) {
        double sum = 0;
        std::size_t visualCandidates = 0;
        for (const std::size_t i : candidates)
            if (run.visual[i]) {
                sum += base[i];
                ++visualCandidates;
            }
        // An entry without a picture gets a neutral score: pictured candidates of 0.2 and 0.4 give
        // it 0.3, so it is neither lifted nor sunk for lacking one. If no candidate has a picture,
        // there is no mean to take and the scores stay.
        if (visualCandidates > 0) {
            const auto mean = static_cast<float>(sum / static_cast<double>(visualCandidates));
            for (std::size_t i = 0; i < count; ++i)
                if (!run.visual[i]) base[i] = mean;
        }
    }
    if (!inputs_.decomposed.empty()) {
        // Starts at the largest float so that the first concept's score replaces it.
        std::vector<float> least(count, std::numeric_limits<float>::max());
        for (std::size_t c = 0; c < inputs_.decomposed.size(); ++c) {
            std::vector<float> conceptScores = std::move(conceptMeans_[c]);
            for (std::size_t k = 0; k < candidates.size(); ++k) conceptScores[candidates[k]] = scores[c + 1][k].score;
            for (std::size_t i = 0; i < count; ++i) least[i] = std::min(least[i], conceptScores[i]);
        }
        const float weight = inputs_.options.conceptWeight;
        // The least alike concept decides, so a shot must show all of them to keep its score. A
        // base of 0.5 with concepts at 0.6 and 0.2 and a weight of 0.5 becomes 0.25 + 0.1 = 0.35.
        for (std::size_t i = 0; i < count; ++i) base[i] = (1 - weight) * base[i] + weight * least[i];
    }
    return base;
}

void RankRun::fillSignals(RunState& run, const SignalFiller& filler,
                          const std::vector<SearchIndex::ShotScore>& found) const {
    // Candidate positions are distinct, so no two ranges write the same signal or hit. The reasons
    // are left for giveReasons, which needs them for the shown shots alone.
    forEachRange(candidates_.size(), 2048, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t i = candidates_[k];
            auto [signal, hit] = filler.fill(i, found[k], false);
            run.signals[i] = signal;
            run.hits[i] = std::move(hit);
        }
    });
}

RankedList RankRun::scoredCandidates(const RunState& run, bool feedback) {
    const std::vector<float> fused = fusedScores(run, candidates_, isCandidate_, feedback);
    RankedList scored;
    scored.reserve(candidates_.size());
    for (const std::size_t i : candidates_) scored.emplace_back(i, fused[i]);
    const RankingOptions& options = inputs_.options;
    const ParsedQuery& parsed = inputs_.parsed;
    // The floor is for typed text only; a search for shots like another, or one without text,
    // keeps all its candidates.
    if (options.matchFloor > 0 && !parsed.text.empty() && !parsed.likeShot) {
        // Compares the base score, not the fused one, so boosts cannot carry a poor match over the
        // floor. With a floor of 0.2, a shot at 0.15 goes unless it has text evidence or is a
        // positive example. One without a picture goes on the same terms whatever its base, which
        // is only a borrowed mean.
        std::erase_if(scored, [&](const auto& element) {
            const std::size_t i = element.first;
            return !run.signals[i].hasTextEvidence() && !run.positives.contains(run.shots[i]) &&
                   (!run.visual[i] || run.base[i] < options.matchFloor);
        });
        matching_ = static_cast<std::int64_t>(scored.size());
    }
    return scored;
}

RankedPage RankRun::pageInOrder(RankedList scored) const {
    const SearchIndex& index = *inputs_.index;
    const std::size_t limit = pageSize(inputs_.limit);
    // Although the page is ordered otherwise, grouping gets the whole list best first.
    sortByScore(scored);
    auto [grouped, groups] = groupedTakes(inputs_, scored, [](std::size_t) { return false; });
    // Sorting by the result order gives back positions alone, so the scores are looked up again
    // from here.
    std::unordered_map<std::size_t, float> scoreOf;
    for (const auto& [i, score] : grouped) scoreOf.emplace(i, score);
    const std::vector<std::size_t> sorted =
        sortByResultOrder(positionsOf(grouped, grouped.size()), *inputs_.parsed.order, index);
    RankedList results;
    for (std::size_t k = 0; k < std::min(limit + pageSize(inputs_.beyond), sorted.size()); ++k)
        results.emplace_back(sorted[k], scoreOf[sorted[k]]);
    // With a limit of 20, 10 wanted beyond and 25 matches, there are 25 results but only the first
    // 20 steer.
    std::vector<std::size_t> steering = positionsOf(results, limit);
    return {std::move(results), std::move(groups), std::move(steering)};
}

RankedPage RankRun::pageOfBest(const RunState& run, RankedList scored) const {
    const RankingOptions& options = inputs_.options;
    const std::size_t limit = pageSize(inputs_.limit);
    const std::size_t beyond = pageSize(inputs_.beyond);
    const std::size_t depth = static_cast<std::size_t>(std::max<std::int64_t>(options.rerankDepth, 1));
    // Larger than the page so that reranking, folding and diversifying have shots to bring in. A
    // limit of 20 and a depth of 5 give 100, while a limit of 5 and a depth of 3 give the least
    // window of 30; fewer scored shots shrink it further.
    const std::size_t windowSize = std::min(std::max(depth * limit, std::size_t{30}), scored.size());
    // Only the window and what may follow it are ever read in order.
    sortByScore(scored, std::min(scored.size(), windowSize + beyond));
    RankedList window(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(windowSize));
    rerankWindow(inputs_, window);
    // Grouping follows the rerank, so it works from the reranked order and scores.
    auto [grouped, groups] = groupedTakes(inputs_, window, [&](std::size_t i) { return run.signals[i].note > 0; });
    // A search for shots like another keeps its plain order, as does a lambda of 1 or more; then
    // the page is simply the first of the grouped list.
    RankedList results =
        !inputs_.parsed.likeShot && options.lambda < 1
            ? diversify(grouped, limit, *inputs_.index, options.lambda)
            : RankedList(grouped.begin(),
                         grouped.begin() + static_cast<std::ptrdiff_t>(std::min(limit, grouped.size())));
    // Taken before addBeyond lengthens the results, so that it holds the page alone, both for the
    // exclusions there and for the steering.
    std::vector<std::size_t> page = positionsOf(results, results.size());
    addBeyond(results, page, grouped, groups, scored, windowSize, beyond);
    return {std::move(results), std::move(groups), std::move(page)};
}

SearchResponse RankRun::finish(std::vector<std::vector<SearchIndex::ShotScore>> scores) {
    RunState& run = startRunState();
    run.base = baseScores(run, scores);
    const std::vector<SearchIndex::ShotScore>& found = scores.front();
    // Must be worked out before the next line, which moves both means into the filler and leaves
    // nothing here to test.
    const bool feedback = !positiveMeans_.empty() || !negativeMeans_.empty();
    const SignalFiller filler(run, std::move(positiveMeans_), std::move(negativeMeans_));
    fillSignals(run, filler, found);
    RankedList scored = scoredCandidates(run, feedback);
    const std::optional<ResultOrder>& order = inputs_.parsed.order;
    // No order given means the same as asking for the best.
    const RankedPage page =
        order && *order != ResultOrder::best ? pageInOrder(std::move(scored)) : pageOfBest(run, std::move(scored));
    auto [steering, base] = steeringFacetsOf(page.steering, *words_);
    // Turns an entry position back into its place among the candidates: with candidates 3, 8 and
    // 12, entry 8 reads score 1. It must only be asked about candidates, since for others the
    // search lands on a different shot's score or past the end.
    const auto frameScoreOf = [&](std::size_t i) -> const SearchIndex::ShotScore& {
        return found[static_cast<std::size_t>(std::lower_bound(candidates_.begin(), candidates_.end(), i) -
                                              candidates_.begin())];
    };
    // The reasons go into the run's hits, so this has to come before the run is handed to
    // buildResults.
    giveReasons(run, page.results, page.groups, filler, frameScoreOf);
    return SearchResponse(buildResults(page.results, page.groups, run), facets_, matching_, steering, base);
}

} // namespace

std::vector<bool> predicateMask(const FilterPredicate& predicate, const SearchIndex& index) {
    std::vector<bool> mask(index.size());
    // Taken once, so that every entry is judged by the same calendar.
    const UserCalendar calendar = UserCalendar::current();
    for (std::size_t i = 0; i < index.size(); ++i) mask[i] = matches(predicate, index.values(i), calendar);
    return mask;
}

// The mask must be at least as long as the values. Values 1 and 3 give mean 2 and deviation 1, as
// the squares average 5 and 5 - 4 = 1.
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
    // With one value or none there is no spread; mean 0 and deviation 1 leave a value unchanged
    // when it is standardised.
    if (n < 2) return {0.0f, 1.0f};
    const double mean = sum / static_cast<double>(n);
    // Rounding can bring the difference slightly below zero for nearly equal values, and its root
    // would then not be a number.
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

// Positions in the lists must be below `count`. With k = 60, an entry first in a list of weight 1
// and second in one of weight 0.5 gets 1/61 + 0.5/62, about 0.0245. A larger k evens out the gap
// between the first places.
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

namespace {

using RankRuns = std::vector<std::unique_ptr<RankRun>>;

// One pass over the index's mean rows for the vectors of all the runs.
void takeMeansTogether(const SearchIndex& index, RankRuns& runs, const std::vector<std::size_t>& together) {
    std::vector<std::vector<float>> vectors;
    for (const std::size_t r : together)
        vectors.insert(vectors.end(), runs[r]->meanVectors().begin(), runs[r]->meanVectors().end());
    std::vector<std::vector<float>> similarities = index.meanSimilarities(vectors);
    auto similarity = similarities.begin();
    for (const std::size_t r : together) {
        // Each run gets back as many lists as it sent vectors: if the first sent 2 and the second
        // 3, they take lists 0 to 1 and 2 to 4.
        const auto taken = static_cast<std::ptrdiff_t>(runs[r]->meanVectors().size());
        runs[r]->takeMeans({std::make_move_iterator(similarity), std::make_move_iterator(similarity + taken)});
        similarity += taken;
    }
}

// One pass over the candidates' frame rows for the queries of all the runs,
// each run finished and let go as soon as its scores are in.
void finishTogether(const SearchIndex& index, RankRuns& runs, const std::vector<std::size_t>& together,
                    std::vector<std::optional<SearchResponse>>& responses) {
    std::vector<SearchIndex::FrameQuery> queries;
    std::vector<std::size_t> firstQuery;
    for (const std::size_t r : together) {
        firstQuery.push_back(queries.size());
        for (const SearchIndex::FrameQuery& query : runs[r]->frameQueries()) queries.push_back(query);
    }
    // Closes the last run's range, so that run n reads from firstQuery[n] to firstQuery[n + 1].
    // Runs with 1 and 3 queries give 0, 1, 4.
    firstQuery.push_back(queries.size());
    // All runs are scored before any is finished, because finishing moves out the means that the
    // queries were built with.
    std::vector<std::vector<SearchIndex::ShotScore>> scores = index.scoredShots(queries);
    for (std::size_t n = 0; n < together.size(); ++n) {
        const std::size_t r = together[n];
        responses[r] =
            runs[r]->finish({std::make_move_iterator(scores.begin() + static_cast<std::ptrdiff_t>(firstQuery[n])),
                             std::make_move_iterator(scores.begin() + static_cast<std::ptrdiff_t>(firstQuery[n + 1]))});
        // Frees this run's values for the whole index before the next run makes its own.
        runs[r].reset();
    }
}

} // namespace

// The pointers must not be null, and what they point to must last until the call returns. Answers
// come in the order of the inputs, and no inputs give no answers.
std::vector<SearchResponse> rankShotsTogether(const std::vector<const RankInputs*>& inputs) {
    RankRuns runs;
    runs.reserve(inputs.size());
    for (const RankInputs* each : inputs) runs.push_back(std::make_unique<RankRun>(*each));
    std::vector<std::optional<SearchResponse>> responses(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r)
        if (runs[r]->browsed) responses[r] = std::move(runs[r]->browsed);
    // The runs over one index share its passes: one over the mean rows for
    // every run's vectors, then one over the candidates' frame rows.
    for (std::size_t first = 0; first < runs.size(); ++first) {
        // An answered run was either a browse or done in an earlier group. For runs over indexes
        // A, B and A, the first turn takes runs 0 and 2, the second takes run 1, and the third is
        // skipped here.
        if (responses[first]) continue;
        const SearchIndex& index = runs[first]->index();
        std::vector<std::size_t> together;
        for (std::size_t r = first; r < runs.size(); ++r)
            if (!responses[r] && &runs[r]->index() == &index) together.push_back(r);
        takeMeansTogether(index, runs, together);
        finishTogether(index, runs, together, responses);
    }
    std::vector<SearchResponse> answers;
    answers.reserve(responses.size());
    // Every response is set by now: each run either browsed or was finished in the loop above,
    // which puts at least the run at `first` into its group.
    for (std::optional<SearchResponse>& response : responses) answers.push_back(std::move(*response));
    return answers;
}

} // namespace tarnix
