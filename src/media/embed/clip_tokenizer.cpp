/*
 * Turns text into a list of token ids of fixed length. fromMerges() builds the tables once from
 * the merges text, and copies of a tokenizer share them unchanged. encode() cleans the text,
 * splits it with the pattern, spells each piece in the byte alphabet, joins symbols with bpe() and
 * looks up their ids. Ids come from counting entries as they are added, so the order of the steps
 * in fromMerges() is part of the vocabulary.
 */
#include "media/embed/clip_tokenizer.h"

#include <array>
#include <climits>
#include <optional>
#include <string>
#include <unordered_map>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "domain/base/hashing.h"
#include "domain/base/text.h"
#include "media/embed/embedder_error.h"
#include "media/embed/token_text.h"
#include "media/whole_file.h"

namespace tarnix {

namespace {

constexpr std::string_view mergesFile = "bpe_merges.txt";
constexpr std::string_view endOfWord = "</w>";
// Also the id of the alphabet's first entry, "!", so padding cannot be told by its id alone; the
// end token marks where the text stops.
constexpr std::int32_t padding = 0;

// Pre-tokenizer: special tokens, English contractions, letter runs, single
// digits and runs of everything else.
constexpr const char* pattern =
    R"(<start_of_text>|<end_of_text>|'s|'t|'re|'ve|'m|'ll|'d|[\p{L}]+|[\p{N}]|[^\s\p{L}\p{N}]+)";

// Two adjacent symbols of a word.
struct Pair {
    std::string a;
    std::string b;

    bool operator==(const Pair&) const = default;
};

struct PairHash {
    std::size_t operator()(const Pair& pair) const noexcept {
        std::size_t seed = std::hash<std::string>{}(pair.a);
        hashCombine(seed, std::hash<std::string>{}(pair.b));
        return seed;
    }
};

// Lets the vocabulary be searched with views into the word being merged.
std::string codePointUTF8(UChar32 c) {
    std::string out;
    icu::UnicodeString(c).toUTF8String(out);
    return out;
}

// The printable bytes stand for themselves; the other 68 are moved to
// U+0100 onward so that every byte is a visible character.
std::array<std::uint8_t, 256> alphabetOrder() {
    // A byte's position here becomes its token id. Printable bytes fill 0 to 187 and the others
    // 188 to 255, so the space, byte 32, sits at 220 and is spelled U+0120.
    std::array<std::uint8_t, 256> order{};
    std::size_t next = 0;
    const auto printable = [](int b) {
        return (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || (b >= 174 && b <= 255);
    };
    for (int b = 0; b < 256; ++b)
        if (printable(b)) order[next++] = static_cast<std::uint8_t>(b);
    for (int b = 0; b < 256; ++b)
        if (!printable(b)) order[next++] = static_cast<std::uint8_t>(b);
    return order;
}

// Runs of spaces yield no empty fields. The views point into the line's text, which must outlive
// them.
std::vector<std::string_view> mergeFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t end = std::min(line.find(' ', i), line.size());
        fields.push_back(line.substr(i, end - i));
        i = end;
    }
    return fields;
}

// The search resumes after the inserted text, so one call turns "&amp;amp;" into "&amp;" and no
// further.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string decodedEntities(std::string_view text) {
    // The ampersand comes first, so what it uncovers is decoded by the later entries of the same
    // pass; "&amp;amp;lt;" is an input that needs the second pass to reach "<".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> entities{{
        {"&amp;", "&"},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&quot;", "\""},
        {"&#39;", "'"},
        {"&apos;", "'"},
        {"&nbsp;", "\u00A0"},
    }};
    std::string out(text);
    if (out.find('&') == std::string::npos) return out;
    // Two passes, so that "&amp;lt;" becomes "<".
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [entity, character] : entities) replaceAll(out, entity, character);
    return out;
}

} // namespace

struct CLIPTokenizer::Tables {
    // The transparent comparison lets id() search with a string_view without building a string.
    std::unordered_map<std::string, std::int32_t, TextHash, std::equal_to<>> encoder;
    // A pair's place in the merges list; the lowest is merged first.
    std::unordered_map<Pair, std::int64_t, PairHash> ranks;
    std::array<std::string, 256> byteEncoder;
    std::unique_ptr<icu::RegexPattern> pattern;

    std::optional<std::int32_t> id(std::string_view symbol) const {
        const auto found = encoder.find(symbol);
        if (found == encoder.end()) return std::nullopt;
        return found->second;
    }

    // Byte-pair merging of one word given as byte-alphabet characters.
    std::vector<std::string> bpe(std::vector<std::string> symbols) const {
        if (symbols.empty()) return symbols;
        // Added before any merging, so that merges can tell a word's last symbol from the same
        // letters elsewhere. A word of one symbol gets it too: "a" is looked up as "a</w>".
        symbols.back() += endOfWord;
        while (symbols.size() > 1) {
            std::optional<std::int64_t> best;
            std::size_t bestAt = 0;
            for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
                const auto found = ranks.find(Pair{symbols[i], symbols[i + 1]});
                // Rank decides, not position. If "a b" has rank 7 and "b c</w>" rank 3, the word
                // "abc" becomes "a", "bc</w>", and "a b" no longer applies.
                if (found != ranks.end() && (!best || found->second < *best)) {
                    best = found->second;
                    bestAt = i;
                }
            }
            if (!best) break;
            // Copies, because the loop below moves strings out of symbols while it still compares
            // against this pair.
            const std::string left = symbols[bestAt];
            const std::string right = symbols[bestAt + 1];
            std::vector<std::string> merged;
            merged.reserve(symbols.size());
            for (std::size_t i = 0; i < symbols.size(); ++i) {
                // Joins every occurrence of the pair in one round. Stepping over the partner keeps
                // overlaps apart: "a", "a", "a</w>" becomes "aa", "a</w>".
                if (i + 1 < symbols.size() && symbols[i] == left && symbols[i + 1] == right) {
                    merged.push_back(left + right);
                    ++i;
                } else {
                    merged.push_back(std::move(symbols[i]));
                }
            }
            symbols = std::move(merged);
        }
        return symbols;
    }
};

CLIPTokenizer::CLIPTokenizer(std::shared_ptr<const Tables> tables, std::int64_t contextLength)
    : tables_(std::move(tables)), contextLength_(contextLength) {}

CLIPTokenizer::CLIPTokenizer(std::int64_t contextLength, const std::filesystem::path& resources)
    : CLIPTokenizer([&] {
          const std::filesystem::path file = resources / mergesFile;
          std::error_code error;
          // With the error code overload, a failed file check also ends in modelNotFound rather
          // than a filesystem exception.
          if (!std::filesystem::is_regular_file(file, error))
              throw EmbedderError::modelNotFound(std::string(mergesFile));
          return fromMerges(readUTF8File(file), contextLength);
      }()) {}

CLIPTokenizer CLIPTokenizer::fromMerges(std::string_view merges, std::int64_t contextLength) {
    auto tables = std::make_shared<Tables>();
    const std::array<std::uint8_t, 256> order = alphabetOrder();
    for (std::size_t i = 0, extra = 0; i < order.size(); ++i) {
        const std::uint8_t b = order[i];
        // 188 is the number of bytes that alphabetOrder() calls printable, 94 + 12 + 82; the two
        // must change together.
        const bool printable = i < 188;
        tables->byteEncoder[b] = codePointUTF8(printable ? b : static_cast<UChar32>(0x100 + extra++));
    }

    std::vector<Pair> pairs;
    std::size_t lineStart = 0;
    while (lineStart < merges.size()) {
        const std::size_t lineEnd = std::min(merges.find('\n', lineStart), merges.size());
        const std::vector<std::string_view> fields = mergeFields(merges.substr(lineStart, lineEnd - lineStart));
        // A line without exactly two fields, such as a blank one, is dropped and uses up neither a
        // rank nor an id.
        if (fields.size() == 2) pairs.push_back(Pair{std::string(fields[0]), std::string(fields[1])});
        lineStart = lineEnd + 1;
    }

    // Later entries win, for strings and for pairs listed twice.
    std::int32_t next = 0;
    auto& encoder = tables->encoder;
    // Ids 0 to 255 are the bare alphabet, 256 to 511 the same with the end mark, and merges start
    // at 512. A repeated entry still uses up an id.
    for (std::uint8_t b : order) encoder[tables->byteEncoder[b]] = next++;
    for (std::uint8_t b : order) encoder[tables->byteEncoder[b] + std::string(endOfWord)] = next++;
    for (std::size_t rank = 0; rank < pairs.size(); ++rank) {
        encoder[pairs[rank].a + pairs[rank].b] = next++;
        tables->ranks[pairs[rank]] = static_cast<std::int64_t>(rank);
    }
    encoder["<start_of_text>"] = next++;
    encoder["<end_of_text>"] = next++;
    // Holds only when exactly 48894 merges were read: 512 + 48894 + 1 = 49407. The start token is
    // numbered just before, so this settles startToken too.
    if (encoder["<end_of_text>"] != endToken)
        throw EmbedderError::badOutput(
            format("%s gives <end_of_text> the id %d, not %d", mergesFile.data(), encoder["<end_of_text>"], endToken));

    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    tables->pattern.reset(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), UREGEX_CASE_INSENSITIVE, parseError, status));
    // The pattern is ours and fixed; ICU failing on it is a broken build.
    if (U_FAILURE(status))
        throw std::runtime_error(format("the CLIP pattern does not compile: %s", u_errorName(status)));
    return CLIPTokenizer(std::move(tables), contextLength);
}

std::vector<std::int32_t> CLIPTokenizer::encode(std::string_view text) const {
    if (contextLength_ < 1) return {};
    const auto capacity = static_cast<std::size_t>(contextLength_);
    // Entities are decoded first, so that the characters they yield are collapsed and lowercased
    // as well.
    const icu::UnicodeString input =
        icu::UnicodeString::fromUTF8(lowercased(collapsedWhiteSpace(decodedEntities(text))));

    std::vector<std::int32_t> ids{startToken};
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(tables_->pattern->matcher(input, status));
    // Ids past the context are cut off anyway, so matching stops once the
    // context is full.
    while (U_SUCCESS(status) && ids.size() <= capacity && matcher->find(status)) {
        std::string match;
        matcher->group(status).toUTF8String(match);
        if (match.starts_with('<')) {
            if (const auto special = tables_->id(match)) {
                ids.push_back(*special);
                continue;
            }
        }
        std::vector<std::string> symbols;
        symbols.reserve(match.size());
        // Works on UTF-8 bytes, not characters: "é" is C3 A9 and gives two symbols. The unsigned
        // type keeps bytes above 127 within the table's range.
        for (unsigned char b : match) symbols.push_back(tables_->byteEncoder[b]);
        // What bpe() returns is either an alphabet entry, with or without the end mark, or the
        // joined text of a ranked pair, and fromMerges() gave each of these an id.
        for (const std::string& symbol : tables_->bpe(std::move(symbols)))
            if (const auto id = tables_->id(symbol)) ids.push_back(*id);
    }
    ids.push_back(endToken);

    if (ids.size() > capacity) {
        // A cut text still ends in the end token: with room for 3, start, a, b, end becomes start,
        // a, end. With room for 1 only the end token is left.
        ids.resize(capacity);
        ids.back() = endToken;
    }
    ids.resize(capacity, padding);
    return ids;
}

} // namespace tarnix
