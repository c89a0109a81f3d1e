/*
 * Turns a compact option string into ranking settings, and holds the rule for in and out points
 * and the hashes of the option types. RankingOptions::parse copies a starting set,
 * forEachOptionSetting splits the text into keys and values, and apply finds each key in one
 * static table of setters that convert the value and write it. An unknown key and a value its
 * setter refuses end in the same RankingError. RangeHint::suggest stands apart from this path and
 * is plain arithmetic on its arguments.
 */
#include "core/search/ranking_options.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "domain/base/closed_set.h"
#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

// Numeric options all pass through float, even those stored as a double or an integer, so they
// round and overflow alike.
std::optional<float> floatValue(std::string_view text) {
    const auto number = numberFromText(text);
    if (!number) return std::nullopt;
    // Beyond the float range the conversion gives an infinity, as strtof does.
    if (std::abs(*number) > std::numeric_limits<float>::max() && std::isfinite(*number))
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(*number));
    return static_cast<float>(*number);
}

// An integer field takes the float truncated toward zero; a value with no
// 64-bit integer to stand for it is refused rather than wrapped.
std::optional<std::int64_t> integerValue(std::string_view text) {
    // Rounding to float comes before truncation: "16777217" gives 16777216, and "3.9" gives 3.
    const auto number = floatValue(text);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    const double truncated = std::trunc(static_cast<double>(*number));
    // -2^63 fits and 2^63 does not. The cast below is undefined outside this range, so the test
    // must come first.
    if (truncated < -9.2233720368547758e18 || truncated >= 9.2233720368547758e18) return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

// Other text means false and is not refused, so "takes=maybe" turns takes off without an error.
bool switchValue(std::string_view text) {
    const std::string lower = lowercased(text);
    return lower == "1" || lower == "on" || lower == "true" || lower == "yes";
}

// Sets one field from the value text; false when the value does not fit it.
using Setter = std::function<bool(RankingOptions&, std::string_view)>;

Setter number(float RankingOptions::*field) {
    return [field](RankingOptions& options, std::string_view text) {
        const auto value = floatValue(text);
        if (value) options.*field = *value;
        return value.has_value();
    };
}

// The double field gets only float precision: "0.1" is stored as about 0.1000000015, which does
// not compare equal to the double 0.1.
Setter widened(double RankingOptions::*field) {
    return [field](RankingOptions& options, std::string_view text) {
        const auto value = floatValue(text);
        if (value) options.*field = static_cast<double>(*value);
        return value.has_value();
    };
}

Setter integer(std::int64_t RankingOptions::*field) {
    return [field](RankingOptions& options, std::string_view text) {
        const auto value = integerValue(text);
        if (value) options.*field = *value;
        return value.has_value();
    };
}

Setter toggle(bool RankingOptions::*field) {
    return [field](RankingOptions& options, std::string_view text) {
        options.*field = switchValue(text);
        return true;
    };
}

template <class Case, std::size_t N>
Setter name(Case RankingOptions::*field, const std::array<Case, N>& cases) {
    return [field, cases](RankingOptions& options, std::string_view text) {
        const auto value = caseFromText(cases, text);
        if (value) options.*field = *value;
        return value.has_value();
    };
}

// Built once, on first use, and then only read. Keys must be in lower case here, since
// forEachOptionSetting lowercases the key that is looked up. foldDuplicates has no key of its own.
const std::map<std::string, Setter, std::less<>>& setters() {
    static const std::map<std::string, Setter, std::less<>> table = [] {
        using R = RankingOptions;
        // "legacy" replaces the whole set, so its place in the string matters: "topk=5,legacy=1"
        // ends with topK 3, "legacy=1,topk=5" with 5. Its value is ignored but must be present,
        // because a piece without one is refused earlier.
        std::map<std::string, Setter, std::less<>> map{
            {"legacy", [](R& options, std::string_view) { return (options = R::base(), true); }},
            {"fusion", name(&R::fusion, allFusions)},
            {"pooling", name(&R::pooling, allPoolings)},
            {"crops",
             [](R& options, std::string_view text) {
                 return name(&R::crops, allCrops)(options, text == "center" ? "centre" : text);
             }},
            {"topk", integer(&R::topK)},
            {"takes", toggle(&R::takes)},
            {"takewindow", widened(&R::takeWindow)},
            {"hintretain", number(&R::hintRetain)},
            {"hintmin", widened(&R::hintMin)},
            {"hintmax", widened(&R::hintMax)},
            {"decompose", toggle(&R::decompose)},
            {"note", number(&R::noteBoost)},
            {"notepage", integer(&R::notePage)},
            {"ocr", number(&R::ocrBoost)},
            {"prefer", number(&R::preferWeight)},
            {"sound", number(&R::soundBoost)},
            {"feedback", number(&R::feedbackWeight)},
            {"templates",
             [](R& options, std::string_view text) {
                 // The text is a view into the caller's option string, so the field needs its own
                 // copy.
                 options.templates = std::string(text);
                 return true;
             }},
            {"rerank", number(&R::rerankWeight)},
            {"semantic", number(&R::semanticBoost)},
            {"semanticfloor", number(&R::semanticFloor)},
            {"adapter", toggle(&R::adapter)},
            {"grammar", number(&R::grammarBoost)},
            {"move", number(&R::moveBoost)},
        };
        // emplace leaves an existing key alone, so a spelling already in the table keeps its first
        // setter and the new one is dropped silently.
        const auto both = [&map](std::initializer_list<const char*> keys, const Setter& setter) {
            for (const char* key : keys) map.emplace(key, setter);
        };
        both({"pool", "poolweight"}, number(&R::poolWeight));
        both({"temp", "temperature"}, number(&R::temperature));
        both({"takesim", "takesimilarity"}, number(&R::takeSimilarity));
        both({"hint", "hintrange"}, toggle(&R::hintRange));
        both({"concept", "conceptweight"}, number(&R::conceptWeight));
        both({"transcript", "said"}, number(&R::transcriptBoost));
        both({"label", "labels"}, number(&R::labelBoost));
        both({"person", "people"}, number(&R::personBoost));
        both({"depth", "rerankdepth"}, integer(&R::rerankDepth));
        both({"floor", "matchfloor"}, number(&R::matchFloor));
        both({"near", "nearfeedback"}, number(&R::nearFeedback));
        both({"strong", "strongmatch"}, number(&R::strongMatch));
        both({"personwindow", "window"}, widened(&R::personWindow));
        both({"lambda", "mmr"}, number(&R::lambda));
        return map;
    }();
    return table;
}

void apply(RankingOptions& options, const OptionSetting& setting) {
    const auto setter = setters().find(setting.key);
    if (setter == setters().end() || !setter->second(options, setting.value))
        throw RankingError::badOption(std::string(setting.piece));
}

} // namespace

// Starts from the production defaults, so a field not assigned here, such as topK or crops,
// follows any change to its default in the header.
RankingOptions RankingOptions::base() {
    RankingOptions options;
    options.fusion = Fusion::additive;
    options.pooling = Pooling::max;
    options.noteBoost = 0.25f;
    options.ocrBoost = 0.15f;
    options.transcriptBoost = 0.2f;
    options.labelBoost = 0;
    options.preferWeight = 0;
    options.soundBoost = 0;
    options.personBoost = 0;
    options.feedbackWeight = 0;
    options.rerankWeight = 0;
    options.semanticBoost = 0;
    options.matchFloor = 0;
    options.adapter = false;
    options.moveBoost = 0;
    return options;
}

// A repeated key keeps its last value: "note=1,note=2" gives 2. Pieces before a bad one have
// already been applied when the error is thrown, which is why they go to a copy and not to start.
RankingOptions RankingOptions::parse(std::string_view text, const RankingOptions& start) {
    RankingOptions options = start;
    forEachOptionSetting(text, [&](const OptionSetting& setting) { apply(options, setting); });
    return options;
}

void forEachOptionSetting(std::string_view text, const std::function<void(const OptionSetting&)>& apply) {
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        // Empty pieces are skipped, so "note=1,,ocr=2" and a trailing comma pass. A piece of
        // blanks is not empty and fails below for want of "=".
        if (comma > from) {
            const std::string_view piece = text.substr(from, comma - from);
            // The key starts after any leading "=" signs and ends at the
            // next one; the value keeps every later "=".
            const std::size_t keyStart = std::min(piece.find_first_not_of('='), piece.size());
            // For "=templates=a=b" keyStart is 1, equals is 10 and the value is "a=b". A piece
            // made only of "=" signs puts keyStart at its end, finds no further "=" and is
            // refused.
            const std::size_t equals = piece.find('=', keyStart);
            if (equals == std::string_view::npos || equals + 1 == piece.size())
                throw RankingError::badOption(std::string(piece));
            apply({piece, lowercased(trimmedSpacesAndTabs(piece.substr(keyStart, equals - keyStart))),
                   trimmedSpacesAndTabs(piece.substr(equals + 1))});
        }
        from = comma + 1;
    }
}

std::string_view toText(RankingOptions::Fusion fusion) {
    switch (fusion) {
    case RankingOptions::Fusion::additive:
        return "additive";
    case RankingOptions::Fusion::zscore:
        return "zscore";
    case RankingOptions::Fusion::rrf:
        return "rrf";
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler can warn when a new case is left out.
    return "additive";
}

std::string_view toText(RankingOptions::Pooling pooling) {
    switch (pooling) {
    case RankingOptions::Pooling::max:
        return "max";
    case RankingOptions::Pooling::topk:
        return "topk";
    case RankingOptions::Pooling::lse:
        return "lse";
    }
    return "max";
}

std::string_view toText(RankingOptions::Crops crops) {
    switch (crops) {
    case RankingOptions::Crops::all:
        return "all";
    case RankingOptions::Crops::centre:
        return "centre";
    }
    return "all";
}

std::optional<RankingOptions::Fusion> fusionFromText(std::string_view text) { return caseFromText(allFusions, text); }
std::optional<RankingOptions::Pooling> poolingFromText(std::string_view text) {
    return caseFromText(allPoolings, text);
}
std::optional<RankingOptions::Crops> cropsFromText(std::string_view text) { return caseFromText(allCrops, text); }

// Chooses a length, places it around the span or the anchor, then slides it inside the bounds.
// Bounds with no room between them, or a maximum of 0 or less, give a point.
TimeRange RangeHint::suggest(double anchor, double spanStart, double spanEnd, double minLength, double maxLength,
                             double lower, double upper) {
    if (upper - lower <= 0) return {lower, lower};
    const double point = std::clamp(anchor, lower, upper);
    if (maxLength <= 0) return {point, point};
    const double greatest = std::min(maxLength, upper - lower);
    const double span = spanEnd - spanStart;
    double length = 0;
    // A positive minimum stretches short spans; without one, a span keeps its length up to the
    // maximum. The inner min stops clamp's low limit from passing its high one when greatest is
    // below minLength.
    if (minLength > 0)
        length = std::clamp(span, std::min(minLength, greatest), greatest);
    else if (span > 0)
        length = std::min(greatest, span);
    if (length <= 0) return {point, point};

    double start = 0;
    double end = 0;
    // A span that fits is kept whole and padded evenly, wherever the anchor lies: 10 to 11 with a
    // length of 2 becomes 9.5 to 11.5.
    if (span <= length) {
        start = spanStart - (length - span) / 2;
        end = spanEnd + (length - span) / 2;
    } else {
        // A longer span is cut in proportion. For a span of 0 to 20, anchor 5 and length 8, the
        // share is 5 / 20 = 0.25, giving 3 to 11. An anchor ahead of the span has share 0, so the
        // range starts at the anchor.
        const double before = std::max(anchor - spanStart, 0.0);
        const double after = std::max(spanEnd - anchor, 0.0);
        const double share = before + after <= 1e-9 ? 0.5 : before / (before + after);
        start = anchor - length * share;
        end = start + length;
    }
    // Moves the range instead of trimming it, so its length survives: -1 to 1 with a lower bound
    // of 0 becomes 0 to 2. This fits because greatest is at most upper - lower.
    if (start < lower) {
        end += lower - start;
        start = lower;
    }
    if (end > upper) {
        start -= end - upper;
        end = upper;
    }
    start = std::clamp(start, lower, upper);
    return {start, std::max(end, start)};
}

} // namespace tarnix

// The defaulted == picks up a new field by itself, but this list does not. A field left out keeps
// the hash valid, yet sets that differ only there then collide.
std::size_t std::hash<tarnix::RankingOptions>::operator()(const tarnix::RankingOptions& o) const noexcept {
    using namespace tarnix;
    std::size_t seed = 0;
    const auto text = [&seed](std::string_view value) { hashCombine(seed, std::hash<std::string_view>{}(value)); };
    const auto number = [&seed](double value) { hashCombine(seed, hashDouble(value)); };
    text(toText(o.fusion));
    text(toText(o.pooling));
    text(toText(o.crops));
    // Integers beyond 2^53 can round to the same double; that costs a collision only, as == still
    // tells them apart.
    for (double value : {double(o.poolWeight),
                         double(o.topK),
                         double(o.temperature),
                         double(o.takes),
                         double(o.takeSimilarity),
                         o.takeWindow,
                         double(o.hintRange),
                         double(o.hintRetain),
                         o.hintMin,
                         o.hintMax,
                         double(o.decompose),
                         double(o.conceptWeight),
                         double(o.noteBoost),
                         double(o.notePage),
                         double(o.ocrBoost),
                         double(o.transcriptBoost),
                         double(o.labelBoost),
                         double(o.preferWeight),
                         double(o.soundBoost),
                         double(o.personBoost),
                         double(o.feedbackWeight)})
        number(value);
    text(o.templates);
    for (double value :
         {double(o.rerankWeight), double(o.rerankDepth), double(o.foldDuplicates), double(o.semanticBoost),
          double(o.semanticFloor), double(o.matchFloor), double(o.adapter), double(o.nearFeedback),
          double(o.strongMatch), double(o.grammarBoost), o.personWindow, double(o.moveBoost), double(o.lambda)})
        number(value);
    return seed;
}

std::size_t std::hash<tarnix::SearchFeedback>::operator()(const tarnix::SearchFeedback& feedback) const noexcept {
    using namespace tarnix;
    // Both counts are mixed in as well as the shots, so the hash also depends on where the
    // positives end and the negatives begin.
    std::size_t seed = feedback.positives.size();
    for (ShotID shot : feedback.positives) hashCombine(seed, std::hash<ShotID>{}(shot));
    hashCombine(seed, feedback.negatives.size());
    for (ShotID shot : feedback.negatives) hashCombine(seed, std::hash<ShotID>{}(shot));
    return seed;
}
