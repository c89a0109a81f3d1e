/*
 * Orders the takes of one set-up from best to worst and gives short reasons for the order. Each
 * trait is turned into a score relative to the other takes, the scores are added up with weights,
 * and takes much shorter than the longest go to the end whatever they score. Separate helpers
 * derive facts from transcript words, such as whether an edit point falls inside a word and how
 * often the speaker stumbled. The rest converts the kind of an alternate to and from text and
 * hashes take traits.
 */
#include "domain/editorial/take_ranking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "domain/base/closed_set.h"
#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

namespace TakeRanking {
namespace {

// The result has one entry per take in the same order, absent ones included, because the scores
// are later matched to takes by index.
template <class Trait>
std::vector<std::optional<double>> traitOf(const std::vector<TakeTraits>& takes, Trait trait) {
    std::vector<std::optional<double>> values;
    values.reserve(takes.size());
    for (const TakeTraits& take : takes) values.push_back(trait(take));
    return values;
}

std::optional<double> negated(const std::optional<double>& value) {
    if (!value) return std::nullopt;
    return -*value;
}

// If the longest take runs 10 seconds, one of 3.9 has stopped short and one of 4 has not. A take
// of unknown length is not treated as short.
bool stoppedShort(const TakeTraits& take, double longest) {
    return take.length && longest > 0 && *take.length < 0.4 * longest;
}

// The one take clearly ahead on a trait earns its reason; a tie at the top
// says nothing about either.
void award(const std::vector<double>& values, const std::vector<bool>& isShort, const char* reason,
           std::vector<Ranked>& ranked) {
    std::optional<double> best;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!isShort[i] && (!best || values[i] > *best)) best = values[i];
    // The leader must be more than half a spread above the average. Takes without the trait score
    // 0 and so cannot earn the reason.
    if (!best || *best <= 0.5) return;
    std::optional<std::size_t> holder;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Exact comparison is sound here, as best is a copy of one of these values. It came from a
        // take that is not short, so a holder is found unless a tie returns first.
        if (isShort[i] || values[i] != *best) continue;
        if (holder) return;
        holder = i;
    }
    ranked[*holder].reasons.emplace_back(reason);
}

} // namespace

// Gives each value's distance from the mean in units of the spread. The values 10 and 20 become -1
// and 1. The floor keeps tiny differences small: for 10 and 10.2 the deviation is 0.1, but 0.15 of
// the mean is 1.515, so the scores are only about -0.07 and 0.07.
std::vector<double> standardScores(const std::vector<std::optional<double>>& values, double spreadFloor) {
    std::vector<double> present;
    for (const auto& value : values)
        if (value) present.push_back(*value);
    // An absent value keeps 0, the score of an average take, so a missing measurement neither
    // helps nor hurts.
    std::vector<double> scores(values.size(), 0.0);
    if (present.size() < 2) return scores;
    const double count = static_cast<double>(present.size());
    const double mean = std::accumulate(present.begin(), present.end(), 0.0) / count;
    double squares = 0;
    for (double value : present) squares += (value - mean) * (value - mean);
    const double spread = std::max(std::sqrt(squares / count), spreadFloor * std::abs(mean));
    // With practically equal values around 0 the floor vanishes too, and dividing would blow up
    // rounding noise.
    if (!(spread > 1e-9)) return scores;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i]) scores[i] = (*values[i] - mean) / spread;
    return scores;
}

std::vector<double> normalize(const std::vector<std::optional<double>>& values) { return standardScores(values, 0.15); }

std::optional<double> steadiness(const TakeTraits& traits) { return negated(traits.shake); }

std::optional<double> exposure(const TakeTraits& traits) {
    if (!traits.luma) return std::nullopt;
    // Mid-grey is best at 0, and distance counts alike both ways: a luma of 0.3 or 0.7 gives -0.2.
    return -std::abs(*traits.luma - 0.5);
}

std::vector<Ranked> rank(const std::vector<TakeTraits>& takes) {
    const std::size_t n = takes.size();
    if (n == 0) return {};
    const auto sharp = normalize(traitOf(takes, [](const TakeTraits& t) { return t.sharpness; }));
    const auto steady = normalize(traitOf(takes, steadiness));
    const auto exposed = normalize(traitOf(takes, exposure));
    const auto face = normalize(traitOf(takes, [](const TakeTraits& t) { return t.face; }));
    // Negated like shake, so that a higher number is better for every trait that is scored.
    const auto fluency = normalize(traitOf(takes, [](const TakeTraits& t) -> std::optional<double> {
        if (!t.restarts) return std::nullopt;
        return -static_cast<double>(*t.restarts);
    }));
    std::optional<double> latest;
    double longest = 0;
    bool anyCutOff = false;
    for (const TakeTraits& take : takes) {
        if (take.recordedAt && (!latest || *take.recordedAt > *latest)) latest = take.recordedAt;
        if (take.length) longest = std::max(longest, *take.length);
        // cutOff has three states: true costs score, false may earn a reason further down, and
        // unknown does neither.
        anyCutOff = anyCutOff || take.cutOff == true;
    }

    std::vector<Ranked> ranked(n);
    std::vector<bool> isShort(n);
    for (std::size_t i = 0; i < n; ++i) {
        const TakeTraits& take = takes[i];
        const double cut = take.cutOff == true ? -1.0 : 0.0;
        double score = sharp[i] + 0.6 * steady[i] + 0.4 * exposed[i] + 0.5 * face[i] + 1.5 * cut + 0.5 * fluency[i];
        // The newest take gets a small bonus that tips close calls. The first test keeps a missing
        // time from matching an absent latest, and takes that share the newest time all get it.
        if (n > 1 && take.recordedAt && take.recordedAt == latest) score += 0.15;
        ranked[i].index = static_cast<std::int64_t>(i);
        ranked[i].score = score;
        isShort[i] = stoppedShort(take, longest);
    }
    // Reasons must be added before the sort, while ranked[i] still stands for takes[i].
    award(sharp, isShort, "sharpest", ranked);
    award(steady, isShort, "steadiest", ranked);
    award(exposed, isShort, "best exposed", ranked);
    award(face, isShort, "best faces", ranked);
    award(fluency, isShort, "fewest restarts", ranked);
    for (std::size_t i = 0; i < n; ++i) {
        if (isShort[i]) ranked[i].reasons.emplace_back("stopped short");
        if (takes[i].cutOff == true) ranked[i].reasons.emplace_back("line cut off");
        if (anyCutOff && takes[i].cutOff == false) ranked[i].reasons.emplace_back("whole line");
    }
    // A take that stopped short is an aborted attempt, however clean it looks.
    std::stable_sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
        // The sort moves the ranked entries but not isShort, so the flag is looked up by the
        // take's original index.
        const bool aShort = isShort[static_cast<std::size_t>(a.index)];
        const bool bShort = isShort[static_cast<std::size_t>(b.index)];
        // Where just one of the two is short, a goes first exactly when b is the short one. Equal
        // scores keep the order of the takes.
        if (aShort != bShort) return bShort;
        return a.score > b.score;
    });
    return ranked;
}

} // namespace TakeRanking

namespace LineTraits {

// A point counts only if it lies deeper than margin inside a word. For a word at 1.0..1.5 and a
// margin of 0.1, a point at 1.25 cuts it and one at 1.05 does not.
bool cutsOff(const std::vector<TranscriptWord>& words, double in, double out, double margin) {
    const auto inside = [margin](const TimeRange& word, double point) {
        return word.start < point - margin && point + margin < word.end;
    };
    return std::any_of(words.begin(), words.end(),
                       [&](const TranscriptWord& word) { return inside(word.range, in) || inside(word.range, out); });
}

std::vector<std::string> normalizedWords(const std::vector<TranscriptWord>& words) {
    std::vector<std::string> kept;
    for (const TranscriptWord& word : words) {
        std::string normalized(trimmedPunctuation(lowercased(word.text)));
        if (!normalized.empty()) kept.push_back(std::move(normalized));
    }
    return kept;
}

std::unordered_set<std::string> wordTrigrams(const std::vector<std::string>& words) {
    std::unordered_set<std::string> trigrams;
    // Adding to i instead of subtracting from the unsigned size keeps lists of fewer than three
    // words from wrapping; they give an empty set.
    for (std::size_t i = 0; i + 3 <= words.size(); ++i)
        trigrams.insert(words[i] + " " + words[i + 1] + " " + words[i + 2]);
    return trigrams;
}

// Counts fillers and immediate repeats after normalising, so case and outer punctuation do not
// hide a repeat. A filler said twice in a row adds 3: one for each filler and one for the repeat.
std::int64_t restarts(const std::vector<TranscriptWord>& words) {
    const std::vector<std::string> kept = normalizedWords(words);
    std::int64_t count = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (std::find(std::begin(fillers), std::end(fillers), kept[i]) != std::end(fillers)) ++count;
        if (i > 0 && kept[i] == kept[i - 1]) ++count;
    }
    return count;
}

} // namespace LineTraits

std::string_view toText(Alternate::Kind kind) {
    switch (kind) {
    case Alternate::Kind::take:
        return "take";
    case Alternate::Kind::angle:
        return "angle";
    case Alternate::Kind::line:
        return "line";
    }
    return "take";
}

std::optional<Alternate::Kind> alternateKindFromText(std::string_view text) {
    // This list is written out by hand, so a new kind must be added here as well as in toText.
    return caseFromText(std::array{Alternate::Kind::take, Alternate::Kind::angle, Alternate::Kind::line}, text);
}

} // namespace tarnix

std::size_t std::hash<tarnix::TakeTraits>::operator()(const tarnix::TakeTraits& traits) const noexcept {
    using namespace tarnix;
    const std::hash<std::optional<double>> number;
    std::size_t seed = number(traits.sharpness);
    hashCombine(seed, number(traits.shake));
    hashCombine(seed, number(traits.luma));
    hashCombine(seed, number(traits.face));
    hashCombine(seed, std::hash<std::optional<bool>>{}(traits.cutOff));
    hashCombine(seed, std::hash<std::optional<std::int64_t>>{}(traits.restarts));
    hashCombine(seed, number(traits.recordedAt));
    hashCombine(seed, number(traits.length));
    return seed;
}
