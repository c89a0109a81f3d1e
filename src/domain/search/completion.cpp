/*
 * Offers completions for the word being typed in a search text. A fragment is cut out at the
 * cursor and then ranked: a colon in it asks for values of one attribute, otherwise facet values,
 * spoken phrases, saved searches and filter words compete. Both ways score with matchForm and sort
 * with ranksBefore. Matching works on lower-cased, composed text, so both sides must be brought
 * into that form first.
 */
#include "domain/search/completion.h"

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include "domain/base/hashing.h"
#include "domain/base/text.h"
#include "domain/labels/label_category.h"
#include "domain/search/attribute.h"
#include "domain/search/result_order.h"

namespace tarnix {

namespace {

// A match of bytes can end inside a visible character, for instance between a letter and a
// combining mark that has no composed form. Pairs of ASCII bytes are settled without segmenting
// the whole text.
bool isCharacterBoundary(std::string_view text, std::size_t offset) {
    if (offset == 0 || offset >= text.size()) return true;
    const auto before = static_cast<unsigned char>(text[offset - 1]);
    const auto after = static_cast<unsigned char>(text[offset]);
    // Between two ASCII characters only CR LF holds together.
    if (before < 0x80 && after < 0x80) return !(before == '\r' && after == '\n');
    const std::vector<std::size_t> boundaries = graphemeBoundaries(text);
    return std::binary_search(boundaries.begin(), boundaries.end(), offset);
}

// The form the prefix test compares: lower-cased, canonically composed.
std::string prefixForm(std::string_view text) { return canonicalForm(lowercased(text)); }

// Whole characters of text from its start spell the prefix.
bool startsWithCharacters(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) && isCharacterBoundary(text, prefix.size());
}

// The prefix test against typed text already in prefix form.
std::optional<int> matchForm(std::string_view value, std::string_view typed) {
    const std::string folded = prefixForm(value);
    // Rank 0 means the whole value starts with the typed text, rank 1 that a later word does.
    // Typing "red" gives 0 for "Red car", 1 for "dark red" and no match for "hatred".
    if (startsWithCharacters(folded, typed)) return 0;
    // The words hold no blank, so typed text with a blank can match only from the value's start:
    // "car w" finds "car wash" but not "red car wash".
    std::string_view rest = folded;
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        const std::string_view word = rest.substr(0, blank);
        if (!word.empty() && startsWithCharacters(word, typed)) return 1;
        if (blank == std::string_view::npos) break;
        rest.remove_prefix(blank + 1);
    }
    return std::nullopt;
}

// Holds the sort key beside the completion, so that it is composed once and not in every
// comparison.
struct Candidate {
    int rank = 0;
    Completion completion;
    std::string orderKey; // the value canonically composed: plain text order is its byte order
};

// The key has to be taken before the completion is moved away, since the move may empty its value.
Candidate candidate(int rank, Completion completion) {
    std::string key = canonicalForm(completion.value);
    return {rank, std::move(completion), std::move(key)};
}

// Match quality outweighs the rest: a value of rank 0 with 1 shot stands before a person of rank 1
// with 50. The kind's number matters only between two own kinds or two others. Full ties keep
// their insertion order through the stable sort.
bool ranksBefore(const Candidate& a, const Candidate& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    const Completion::Kind aKind = a.completion.kind, bKind = b.completion.kind;
    if (isOwn(aKind) != isOwn(bKind)) return isOwn(aKind);
    if (aKind != bKind) return rawValue(aKind) < rawValue(bKind);
    if (a.completion.count != b.completion.count) return a.completion.count > b.completion.count;
    return a.orderKey < b.orderKey;
}

// The token is what a query would hold, so tag with the value red car becomes tag:"red car".
Completion valueCompletion(const std::string& attribute, const Facet& facet) {
    return {Completion::kindOfAttribute(attribute), attribute, facet.value, facet.count,
            attribute + ":" + Completion::quote(facet.value)};
}

std::vector<Completion> valueBranch(std::string_view token, const std::vector<Facet>& facets,
                                    const Completions::Aliases& aliases, std::int64_t limit) {
    const std::size_t colon = token.find(':');
    std::string attribute = lowercased(token.substr(0, colon));
    // The alias is resolved before the facets are compared, so the offered tokens carry the
    // attribute's real name and not the alias.
    if (const auto alias = aliases.find(attribute); alias != aliases.end()) attribute = alias->second;
    std::string typed(token.substr(colon + 1));
    // An opening quote is part of the fragment while the value is still being typed, so tag:"red c
    // has to be matched as red c.
    std::erase(typed, '"');
    const std::string typedForm = prefixForm(typed);

    std::vector<Candidate> ranked;
    for (const Facet& facet : facets) {
        if (facet.attribute != attribute) continue;
        // With nothing after the colon, every value of the attribute is offered at rank 0, which
        // leaves count and then text to order them.
        const std::optional<int> rank = typed.empty() ? 0 : matchForm(facet.value, typedForm);
        if (rank) ranked.push_back(candidate(*rank, valueCompletion(attribute, facet)));
    }
    std::stable_sort(ranked.begin(), ranked.end(), ranksBefore);

    std::vector<Completion> out;
    // A limit of 0 or less offers nothing here, unlike in freeBranch. Clamping comes before the
    // cast because a negative limit would turn into a huge size.
    const auto keep =
        static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 0, static_cast<std::int64_t>(ranked.size())));
    for (std::size_t i = 0; i < keep; ++i) out.push_back(std::move(ranked[i].completion));
    return out;
}

std::vector<Completion> freeBranch(std::string_view token, const std::vector<Facet>& facets,
                                   const std::vector<std::string>& attributeWords, const std::vector<Completion>& said,
                                   const std::vector<Completion>& saved, std::int64_t limit) {
    const std::string typed = prefixForm(token);
    std::vector<Candidate> candidates;
    for (const Facet& facet : facets) {
        if (facet.value.empty()) continue;
        if (const auto rank = matchForm(facet.value, typed))
            candidates.push_back(candidate(*rank, valueCompletion(facet.attribute, facet)));
    }
    for (const auto* list : {&said, &saved})
        for (const Completion& completion : *list)
            if (const auto rank = matchForm(completion.value, typed))
                candidates.push_back(candidate(*rank, completion));
    // The token ends in a colon, which is what makes rank() offer that attribute's values next.
    for (const std::string& word : attributeWords)
        if (const auto rank = matchForm(word, typed))
            candidates.push_back(candidate(*rank, {Completion::Kind::attribute, word, word, 0, word + ":"}));
    std::stable_sort(candidates.begin(), candidates.end(), ranksBefore);

    std::vector<Completion> out;
    std::set<std::string> seenTokens;
    std::map<Completion::Kind, std::size_t> perKind;
    for (Candidate& c : candidates) {
        // The list is already sorted, so the best-ranked of several completions with one token is
        // kept. The token is noted before the check on its kind, so it stays taken even if that
        // kind is full.
        if (!seenTokens.insert(canonicalForm(c.completion.token)).second) continue;
        std::size_t& ofKind = perKind[c.completion.kind];
        // A full kind is skipped rather than ending the loop, so that lower-ranked kinds still get
        // a place.
        if (ofKind >= Completions::perKind) continue;
        ++ofKind;
        out.push_back(std::move(c.completion));
        // A limit of 0 or less offers every candidate that passes.
        if (static_cast<std::int64_t>(out.size()) == limit) break;
    }
    return out;
}

} // namespace

// Without the quotes, fragment() would break the value at its blank.
std::string Completion::quote(std::string_view value) {
    if (value.find(' ') == std::string_view::npos) return std::string(value);
    std::string quoted = "\"";
    quoted += value;
    quoted += '"';
    return quoted;
}

// The named words are tested before the label categories and so take precedence. Camera and model
// share a kind, and with it one allowance in freeBranch.
Completion::Kind Completion::kindOfAttribute(std::string_view attribute) {
    if (attribute == Attribute::person) return Kind::person;
    if (attribute == Attribute::tag) return Kind::tag;
    if (attribute == Attribute::camera || attribute == Attribute::model) return Kind::camera;
    if (LabelCategory::named(attribute)) return Kind::label;
    return Kind::value;
}

std::string Completion::detail() const {
    switch (kind) {
    case Kind::person:
    case Kind::tag:
    case Kind::camera:
    case Kind::label:
    case Kind::value:
        if (count <= 0) return attribute;
        return attribute + std::string(partSeparator) + countedNoun(count, "shot", "shots");
    case Kind::said:
        return count > 0 ? "said in " + countedNoun(count, "clip", "clips") : "said on camera";
    case Kind::saved:
        return "saved search";
    case Kind::attribute:
        return "filter";
    }
    // Reached only for a number outside the enum. Without a default label, compilers can warn
    // about a new kind that has no case.
    return attribute;
}

bool Completion::operator==(const Completion& other) const {
    return kind == other.kind && canonicallyEqual(attribute, other.attribute) && canonicallyEqual(value, other.value) &&
           count == other.count && canonicallyEqual(token, other.token);
}

// ranksBefore sorts by this number, so renumbering the kinds changes the order of the suggestions.
std::int64_t rawValue(Completion::Kind kind) { return static_cast<std::int64_t>(kind); }

// Searching the known kinds instead of casting turns an unknown number into nullopt.
std::optional<Completion::Kind> completionKindFromRaw(std::int64_t raw) {
    for (Completion::Kind kind : allCompletionKinds)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

bool isOwn(Completion::Kind kind) {
    return kind == Completion::Kind::person || kind == Completion::Kind::tag || kind == Completion::Kind::saved;
}

const std::vector<std::string>& Completions::attributeNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> words(Attribute::filterable().begin(), Attribute::filterable().end());
        words.emplace_back(resultOrderKey);
        // The set came out sorted, but the key added at the end did not.
        std::sort(words.begin(), words.end());
        return words;
    }();
    return names;
}

std::optional<Completions::Fragment> Completions::fragment(std::string_view text, std::optional<std::int64_t> cursor) {
    // The cursor and the fragment's start count UTF-16 units.
    const auto length = static_cast<std::int64_t>(utf16Length(text));
    // A cursor past the end counts as the end, and one at 0 or below has nothing before it to
    // complete.
    const std::int64_t end = std::min<std::int64_t>(length, cursor.value_or(length));
    if (end < 1) return std::nullopt;

    const std::vector<std::size_t> boundaries = graphemeBoundaries(text);
    bool inQuotes = false;
    std::string token;
    std::int64_t tokenStart = 0;
    std::int64_t position = 0;
    // The boundaries include both ends of the text, hence one more entry than characters. The
    // position is tested before a character is added, so a cursor in the middle of one takes it
    // whole.
    for (std::size_t i = 0; i + 1 < boundaries.size() && position < end; ++i) {
        const std::string_view character = text.substr(boundaries[i], boundaries[i + 1] - boundaries[i]);
        position += static_cast<std::int64_t>(utf16Length(character));
        if (character == "\"") inQuotes = !inQuotes;
        // Only a blank outside quotes starts a new fragment. With the cursor at the end of beach
        // tag:"red c the token is tag:"red c and starts at 6.
        if (character == " " && !inQuotes) {
            token.clear();
            tokenStart = position;
        } else {
            token += character;
        }
    }
    if (token.empty()) return std::nullopt;
    Fragment fragment;
    fragment.token = std::move(token);
    fragment.start = tokenStart;
    return fragment;
}

std::optional<int> Completions::match(std::string_view value, std::string_view typed) {
    // matchForm finds empty text at the start of any value, so it is turned away here.
    if (typed.empty()) return std::nullopt;
    return matchForm(value, prefixForm(typed));
}

std::vector<Completion> Completions::rank(std::string_view token, const std::vector<Facet>& facets,
                                          const std::vector<std::string>& attributeWords, const Aliases& aliases,
                                          const std::vector<Completion>& said, const std::vector<Completion>& saved,
                                          std::int64_t limit) {
    if (token.empty()) return {};
    if (token.find(':') != std::string_view::npos) return valueBranch(token, facets, aliases, limit);
    return freeBranch(token, facets, attributeWords, said, saved, limit);
}

} // namespace tarnix

// The strings are hashed canonically because operator== compares them that way.
std::size_t std::hash<tarnix::Completion>::operator()(const tarnix::Completion& completion) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<std::int64_t>{}(rawValue(completion.kind));
    hashCombine(seed, canonicalHash(completion.attribute));
    hashCombine(seed, canonicalHash(completion.value));
    hashCombine(seed, std::hash<std::int64_t>{}(completion.count));
    hashCombine(seed, canonicalHash(completion.token));
    return seed;
}
