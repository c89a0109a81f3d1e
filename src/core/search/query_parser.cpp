/*
 * Cuts a query line into tokens, gives each a role, and gathers the roles into one parsed query.
 * Text flows from tokenize, which calls classify on each finished token, to parse, which sorts the
 * tokens by role. A token that fits no special form falls back to plain text, so malformed input
 * is searched for as words instead of being refused. predicateText goes the other way, from a
 * filter to its token. The hashes at the end cover the fields that equality compares.
 */
#include "core/search/query_parser.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "domain/base/hashing.h"
#include "domain/base/text.h"
#include "domain/search/attribute.h"

namespace tarnix {

namespace {

constexpr std::string_view likeKey = "like";
constexpr std::string_view takesKey = "takes";

// A character (grapheme cluster) is white space when its first scalar is,
// so "\r\n" and a blank carrying a combining mark both separate tokens.
bool isWhiteSpace(std::string_view character) {
    std::int32_t offset = 0;
    UChar32 scalar = 0;
    U8_NEXT(character.data(), offset, static_cast<std::int32_t>(character.size()), scalar);
    // U8_NEXT sets a negative scalar for ill-formed bytes, which then count as not white space.
    return scalar >= 0 && u_isUWhiteSpace(scalar);
}

// Splits at commas, lower-cases the pieces and drops empty ones: "A,,b" gives "a" and "b". An
// empty input, or one of commas alone, gives an empty list.
std::vector<std::string> valuePieces(std::string_view values) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (from <= values.size()) {
        const std::size_t comma = std::min(values.find(',', from), values.size());
        if (comma > from) pieces.push_back(lowercased(values.substr(from, comma - from)));
        from = comma + 1;
    }
    return pieces;
}

// Nothing is returned when the value is empty, the key is not filterable, or no piece is left
// after the operator; classify then makes the token plain text. Without a leading operator the
// filter means equals.
std::optional<FilterPredicate> predicateOf(std::string key, std::string_view value) {
    if (value.empty() || !Attribute::filterable().contains(key)) return std::nullopt;
    FilterPredicate::Op op = FilterPredicate::Op::equals;
    for (FilterPredicate::Op marked :
         {FilterPredicate::Op::atLeast, FilterPredicate::Op::atMost, FilterPredicate::Op::notEquals}) {
        if (value.starts_with(toText(marked))) {
            op = marked;
            // Counts on the operator's text being a single byte.
            value.remove_prefix(1);
            break;
        }
    }
    std::vector<std::string> values = valuePieces(value);
    if (values.empty()) return std::nullopt;
    return FilterPredicate(std::move(key), op, std::move(values));
}

} // namespace

// classify looks a key up here once, so an alias must name the final key, never another alias.
const Completions::Aliases& QueryParser::aliases() {
    static const Completions::Aliases table{
        {"cam", "camera"},    {"orient", "orientation"}, {"duration", "dur"},    {"brightness", "bright"},
        {"light", "bright"},  {"sounds", "sound"},       {"shot", "framing"},    {"scene", "setting"},
        {"place", "setting"}, {"doing", "activity"},     {"what", "subject"},    {"audio", "level"},
        {"media", "kind"},    {"type", "kind"},          {"hidden", "excluded"}, {"tags", "tag"},
        {"body", "model"},    {"who", "person"},         {"people", "person"},
    };
    return table;
}

// Quotes group but are not kept: tag:"red car" -dog gives the text tag:red car at 0 to 13 and -dog
// at 14 to 18. An unclosed quote runs to the end of the line.
std::vector<QueryToken> QueryParser::tokenize(std::string_view query) {
    const std::string text = validUTF8(query);
    const std::vector<std::size_t> boundaries = graphemeBoundaries(text);
    std::vector<QueryToken> tokens;
    std::string current;
    bool started = false;
    bool quoted = false;
    std::int64_t start = 0;
    std::int64_t offset = 0;
    const auto emit = [&](std::int64_t end) {
        // A pair of quotes with nothing inside leaves current empty and yields no token.
        if (!current.empty()) tokens.push_back({current, start, end, classify(current)});
    };
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        const std::string_view character(text.data() + boundaries[i], boundaries[i + 1] - boundaries[i]);
        if (character == "\"") {
            quoted = !quoted;
            // A quote in mid-token must not move the start, so it is set only when the token
            // begins.
            if (!started) start = offset;
            started = true;
        } else if (!quoted && isWhiteSpace(character)) {
            emit(offset);
            current.clear();
            started = false;
        } else {
            current += character;
            if (!started) start = offset;
            started = true;
        }
        // Advances for quotes and white space too, or later tokens would be placed too far left.
        offset += static_cast<std::int64_t>(utf16Length(character));
    }
    // The last token has no white space after it to end it.
    emit(offset);
    return tokens;
}

// The forms are tried in order: negation, shot reference, sort word, filter, and text when none
// fits.
TokenRole QueryParser::classify(std::string_view token) {
    if (token.starts_with('-') && token.find(':') == std::string_view::npos) {
        const std::vector<std::size_t> boundaries = graphemeBoundaries(token);
        // Three boundaries mean at least two characters, so a lone "-" stays text. Cutting at the
        // second boundary drops the whole first character, including any combining mark on the
        // dash.
        if (boundaries.size() > 2) return {TokenRole::Negative{lowercased(token.substr(boundaries[1]))}};
    }
    const std::size_t colon = token.find(':');
    if (colon == std::string_view::npos || colon == 0) return {TokenRole::Text{}};
    std::string key = lowercased(token.substr(0, colon));
    if (const auto alias = aliases().find(key); alias != aliases().end()) key = alias->second;
    const std::string_view value = token.substr(colon + 1);

    // A value that is not a whole number falls through to the checks below instead of failing.
    if (key == likeKey || key == takesKey) {
        if (const auto raw = wholeNumberFromText(value)) {
            if (key == likeKey) return {TokenRole::Like{ShotID(*raw)}};
            return {TokenRole::Takes{ShotID(*raw)}};
        }
    }
    if (key == resultOrderKey) {
        if (const auto order = resultOrderFromText(lowercased(value))) return {*order};
    }
    if (auto predicate = predicateOf(std::move(key), value)) return {std::move(*predicate)};
    return {TokenRole::Text{}};
}

ParsedQuery QueryParser::parse(std::string_view query) { return parse(tokenize(query)); }

// Words are joined by one space, and negatives and predicates pile up in token order. For like,
// takes and the sort word the last token wins: like:3 like:7 keeps shot 7.
ParsedQuery QueryParser::parse(const std::vector<QueryToken>& tokens) {
    ParsedQuery parsed;
    for (const QueryToken& token : tokens) {
        const auto& role = token.role.value;
        if (std::holds_alternative<TokenRole::Text>(role)) {
            if (!parsed.text.empty()) parsed.text += ' ';
            parsed.text += token.text;
        } else if (const auto* negative = std::get_if<TokenRole::Negative>(&role)) {
            parsed.negatives.push_back(negative->word);
        } else if (const auto* predicate = std::get_if<FilterPredicate>(&role)) {
            parsed.predicates.push_back(*predicate);
        } else if (const auto* like = std::get_if<TokenRole::Like>(&role)) {
            parsed.likeShot = like->shot;
        } else if (const auto* takes = std::get_if<TokenRole::Takes>(&role)) {
            parsed.takesShot = takes->shot;
        } else {
            // Reached by elimination: std::get throws for any other alternative, so a new role
            // needs its own branch above.
            parsed.order = std::get<ResultOrder>(role);
        }
    }
    return parsed;
}

// The operator goes before the opening quote; as tokenize drops the quotes, classify still finds
// it first in the value. The values "red car" and "blue" are written as one quoted "red car,blue".
std::string QueryParser::predicateText(const FilterPredicate& predicate) {
    std::string joined;
    for (const std::string& value : predicate.values) {
        if (!joined.empty()) joined += ',';
        joined += value;
    }
    // Nothing is escaped: a value holding a quote or a comma cannot be written.
    if (joined.find(' ') != std::string::npos) joined = '"' + joined + '"';
    return predicate.attribute + ':' + std::string(toText(predicate.op)) + joined;
}

} // namespace tarnix

std::size_t std::hash<tarnix::TokenRole>::operator()(const tarnix::TokenRole& role) const noexcept {
    using namespace tarnix;
    // Seeding with the alternative's index lets like:7 and takes:7 start from different seeds
    // though they hold the same shot.
    std::size_t seed = role.value.index();
    std::visit(
        [&seed](const auto& payload) {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, TokenRole::Negative>) hashCombine(seed, canonicalHash(payload.word));
            if constexpr (std::is_same_v<Payload, FilterPredicate>)
                hashCombine(seed, std::hash<FilterPredicate>{}(payload));
            if constexpr (std::is_same_v<Payload, TokenRole::Like> || std::is_same_v<Payload, TokenRole::Takes>)
                hashCombine(seed, std::hash<ShotID>{}(payload.shot));
            if constexpr (std::is_same_v<Payload, ResultOrder>)
                hashCombine(seed, std::hash<std::string_view>{}(toText(payload)));
        },
        role.value);
    return seed;
}

// The position is mixed in as well, because equality compares it: the same word at two places
// makes two different tokens.
std::size_t std::hash<tarnix::QueryToken>::operator()(const tarnix::QueryToken& token) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<std::string>{}(token.text);
    hashCombine(seed, std::hash<std::int64_t>{}(token.start));
    hashCombine(seed, std::hash<std::int64_t>{}(token.end));
    hashCombine(seed, std::hash<TokenRole>{}(token.role));
    return seed;
}
