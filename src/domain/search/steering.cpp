/*
 * Chooses which facet values to offer as refinements and words the summary line of a search.
 * Steering::offer drops unsuitable facets, scores the rest by entropy times attribute weight,
 * keeps the best value of each attribute and has bestFirst sort and cut the list.
 * Steering::summary instead picks label values that at least half of the results share and words
 * them through Steer::title. The lookup tables are built on first use and do not change
 * afterwards.
 */
#include "domain/search/steering.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "domain/base/hashing.h"
#include "domain/base/text.h"
#include "domain/labels/label_category.h"
#include "domain/search/attribute.h"

namespace tarnix {

namespace {

struct Scored {
    Steer steer;
    double score = 0;
    std::string orderKey; // the value canonically composed: plain text order is its byte order
};

std::string yesNoPhrase(std::string_view attribute, bool yes) {
    if (attribute == Attribute::speech) return yes ? "speech" : "no speech";
    if (attribute == Attribute::text) return yes ? "on-screen text" : "no on-screen text";
    if (attribute == Attribute::unused) return yes ? "not in a stack" : "in a stack";
    if (attribute == Attribute::annotated) return yes ? "has a note" : "no note";
    // Other attributes speak for themselves: the name alone for yes, "no " before it for no.
    return yes ? std::string(attribute) : "no " + std::string(attribute);
}

// The first `limit` steers, highest score first, ties by value.
std::vector<Steer> bestFirst(std::vector<Scored> scored, std::int64_t limit) {
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        // Stable sorting leaves steers with equal score and equal key in the order of the facets.
        if (a.score != b.score) return a.score > b.score;
        return a.orderKey < b.orderKey;
    });
    std::vector<Steer> out;
    for (Scored& s : scored) {
        // A limit of 0 or less gives an empty list.
        if (static_cast<std::int64_t>(out.size()) >= limit) break;
        out.push_back(std::move(s.steer));
    }
    return out;
}

} // namespace

std::string Steer::title(std::string_view attribute, std::string_view value) {
    // The lower-cased copy serves comparisons only; the phrases keep the value's own case.
    const std::string v = lowercased(value);
    const std::string text(value);
    // Yes and no are settled before the attribute cases, which would otherwise add their units or
    // nouns to them.
    if (v == "yes" || v == "no") return yesNoPhrase(attribute, v == "yes");
    const bool isNumber = numberFromText(value).has_value();
    if (attribute == Attribute::fps) return text + " fps";
    if (attribute == Attribute::dur && isNumber) return text + " s";
    if (attribute == Attribute::hour) return text + ":00";
    if (attribute == Attribute::faces) return value == "1" ? "1 face" : text + " faces";
    if (attribute == Attribute::face) {
        if (v == "none") return "no faces";
        if (v == "closeup") return "face close-up";
        return text + " face";
    }
    if (attribute == Attribute::framing) {
        if (v == "closeup") return "close-up";
        if (v == "medium" || v == "wide") return text + " shot";
    }
    if (attribute == Attribute::bright && v == "normal") return "normal light";
    if (attribute == Attribute::level) return text + " audio";
    // A bare number would not say what it measures, so the attribute goes in front. This has to
    // stay behind the cases that add a unit or noun of their own.
    if (isNumber) return std::string(attribute) + " " + text;
    return text;
}

bool Steer::operator==(const Steer& other) const {
    return canonicallyEqual(attribute, other.attribute) && canonicallyEqual(value, other.value) &&
           count == other.count && canonicallyEqual(token, other.token) && kind == other.kind;
}

const std::set<std::string, std::less<>>& Steering::ignoredAttributes() {
    static const std::set<std::string, std::less<>> words{std::string(Attribute::excluded),
                                                          std::string(Attribute::rejected)};
    return words;
}

const std::set<std::string, std::less<>>& Steering::ignoredValues() {
    static const std::set<std::string, std::less<>> words{"none", "no", "normal", "static"};
    return words;
}

double Steering::weight(std::string_view attribute) {
    // The keys are views and own no text, so the Attribute constants have to live as long as this
    // table.
    static const std::unordered_map<std::string_view, double> weights{
        {Attribute::person, 1.0},   {Attribute::tag, 1.0},       {Attribute::subject, 0.9},
        {Attribute::activity, 0.9}, {Attribute::framing, 0.9},   {Attribute::setting, 0.9},
        {Attribute::face, 0.75},    {Attribute::sound, 0.75},    {Attribute::motion, 0.75},
        {Attribute::focus, 0.75},   {Attribute::level, 0.75},    {Attribute::speech, 0.7},
        {Attribute::text, 0.7},     {Attribute::annotated, 0.7}, {Attribute::unused, 0.7},
        {Attribute::time, 0.6},     {Attribute::date, 0.6},      {Attribute::camera, 0.6},
        {Attribute::kind, 0.6},     {Attribute::bright, 0.5},    {Attribute::orientation, 0.5},
        {Attribute::dur, 0.5},
    };
    const auto found = weights.find(attribute);
    // Attributes not in the table, such as fps or speaker, still count, but less than any listed
    // one.
    return found == weights.end() ? 0.35 : found->second;
}

double Steering::entropy(std::int64_t count, std::int64_t total) {
    // At 0 or total one of the logarithms below would be of 0 and the sum NaN.
    if (total <= 0 || count <= 0 || count >= total) return 0;
    const double p = static_cast<double>(count) / static_cast<double>(total);
    // 50 of 100 gives 1, 25 of 100 about 0.81.
    return -(p * std::log2(p) + (1 - p) * std::log2(1 - p));
}

std::vector<Steer> Steering::offer(const std::vector<Facet>& facets, std::int64_t base,
                                   const std::vector<FilterPredicate>& predicates, std::int64_t limit) {
    // A facet needs a count of at least 2 and below base, which is impossible under 3. This also
    // keeps base from being 0 in the division below.
    if (base < 3) return {};
    std::set<std::string, std::less<>> active;
    for (const FilterPredicate& predicate : predicates) active.insert(predicate.attribute);

    std::vector<Scored> kept;
    std::unordered_map<std::string, std::size_t> keptOfAttribute;
    for (const Facet& facet : facets) {
        if (facet.value.empty() || ignoredAttributes().contains(facet.attribute) || active.contains(facet.attribute) ||
            ignoredValues().contains(facet.value) || facet.count < 2 || facet.count >= base)
            continue;
        // With a base of 200, counts from 4 to 120 pass the share test; with a base of 50, counts
        // from 2 to 30.
        const double p = static_cast<double>(facet.count) / static_cast<double>(base);
        // Small shares are worth offering only while the results are few.
        if (p > 0.6 || (p < 0.02 && base > 100)) continue;
        // A framing value on half the results scores 0.9 and beats a tag on a fifth of them, at
        // about 0.72.
        const double score = entropy(facet.count, base) * weight(facet.attribute);
        if (!(score > 0)) continue;

        // The braces fill Steer and Scored in the order their fields are declared.
        Scored scored{{facet.attribute, facet.value, facet.count,
                       facet.attribute + ":" + Completion::quote(facet.value),
                       Completion::kindOfAttribute(facet.attribute)},
                      score,
                      canonicalForm(facet.value)};
        // Maps the attribute to its place in kept. A better value overwrites that place, so the
        // stored indices stay valid; on an equal score the earlier facet stays.
        const auto [slot, isNew] = keptOfAttribute.try_emplace(facet.attribute, kept.size());
        if (isNew)
            kept.push_back(std::move(scored));
        else if (score > kept[slot->second].score)
            kept[slot->second] = std::move(scored);
    }

    // A person who is also the named speaker would be offered twice.
    const auto person = keptOfAttribute.find(std::string(Attribute::person));
    // Only the best value of each attribute is compared. Erasing the speaker shifts the entries
    // behind it and makes their indices stale, so this has to come after the last use of
    // keptOfAttribute.
    const auto speaker = keptOfAttribute.find(std::string(Attribute::speaker));
    if (person != keptOfAttribute.end() && speaker != keptOfAttribute.end() &&
        canonicallyEqual(kept[person->second].steer.value, kept[speaker->second].steer.value))
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(speaker->second));

    return bestFirst(std::move(kept), limit);
}

std::string Steering::summary(const std::vector<Facet>& facets, std::int64_t matching, std::int64_t shown,
                              std::optional<std::int64_t> base, std::int64_t limit, std::optional<std::int64_t> clips,
                              std::optional<std::int64_t> strong) {
    // The head reads "12 clips · 340 shots" when clips is given, else "50 of 340 shots" when fewer
    // are shown than match, else "340 shots".
    if (matching < 1) return "No shots";
    std::string head;
    if (clips)
        head = countedNoun(*clips, "clip", "clips") + std::string(partSeparator);
    else if (shown < matching)
        head = countText(shown) + " of ";
    head += countedNoun(matching, "shot", "shots");

    // An absent strong does not equal 0, so callers that do not tell weak results apart do not get
    // this wording.
    if (strong == 0) return "No strong match" + std::string(partSeparator) + head;

    // What at least half, but not all, of the results show.
    const std::int64_t whole = base.value_or(matching);
    // The pointers refer into facets, which stays unchanged while they are in use.
    std::vector<const Facet*> mostly;
    for (const Facet& facet : facets)
        if (LabelCategory::named(facet.attribute) && 2 * facet.count >= whole && facet.count < whole)
            mostly.push_back(&facet);
    std::stable_sort(mostly.begin(), mostly.end(), [](const Facet* a, const Facet* b) {
        if (a->count != b->count) return a->count > b->count;
        return canonicalForm(a->value) < canonicalForm(b->value);
    });
    std::vector<std::string> phrases;
    for (const Facet* facet : mostly) {
        // A limit of 0 or less leaves no phrases, and the head is returned alone.
        if (static_cast<std::int64_t>(phrases.size()) >= limit) break;
        phrases.push_back(Steer::title(facet->attribute, facet->value));
    }
    if (phrases.empty()) return head;
    head += std::string(partSeparator) + "mostly ";
    for (std::size_t i = 0; i < phrases.size(); ++i) head += (i == 0 ? "" : ", ") + phrases[i];
    return head;
}

} // namespace tarnix

std::size_t std::hash<tarnix::Steer>::operator()(const tarnix::Steer& steer) const noexcept {
    using namespace tarnix;
    // Equality compares these texts canonically, so plain string hashes could give equal steers
    // different hashes.
    std::size_t seed = canonicalHash(steer.attribute);
    hashCombine(seed, canonicalHash(steer.value));
    hashCombine(seed, std::hash<std::int64_t>{}(steer.count));
    hashCombine(seed, canonicalHash(steer.token));
    hashCombine(seed, std::hash<std::int64_t>{}(rawValue(steer.kind)));
    return seed;
}
