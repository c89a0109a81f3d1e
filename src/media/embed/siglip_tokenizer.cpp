/*
 * Cuts text into vocabulary pieces by a best-path search over grapheme clusters. Loading parses
 * the vocabulary once into tables that copies of a tokenizer share read-only. Encoding then cleans
 * the text, segments it word by word against those tables and fits the ids to the context length.
 */
#include "media/embed/siglip_tokenizer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

#include "domain/base/text.h"
#include "media/embed/embedder_error.h"
#include "media/embed/token_text.h"
#include "media/whole_file.h"

namespace tarnix {

namespace {

constexpr std::string_view vocabularyFile = "siglip_vocab.txt";
// Only sizes the hash table up front; a longer vocabulary still loads.
constexpr std::size_t reservedPieces = 32000;
constexpr std::size_t shortestVocabulary = 30001;
constexpr float unknownPenalty = 10;

// The number must fill the whole field: "-3.5" gives -3.5, while "-3.5x" or an empty field gives
// 0.
float score(std::string_view text) {
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// Bytes of 0x80 and above fall in none of the ranges, whether char is signed or not.
bool isDroppedPunctuation(char c) {
    return c != '_' && ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
                        (c >= 0x7B && c <= 0x7E));
}

// "_" separates words and the other ASCII punctuation goes; a character
// built on a punctuation mark (with a combining accent) stays.
std::string withoutPunctuation(std::string_view text) {
    const std::string valid = validUTF8(text);
    const std::vector<std::size_t> bounds = graphemeBoundaries(valid);
    std::string out;
    out.reserve(valid.size());
    // Two neighbouring boundaries enclose one character, so "don't_stop" comes out as "dont stop".
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const std::string_view character = std::string_view(valid).substr(bounds[i], bounds[i + 1] - bounds[i]);
        if (character == "_")
            out += ' ';
        else if (character.size() != 1 || !isDroppedPunctuation(character[0]))
            out += character;
    }
    return out;
}

// The results are views into text, which must outlive them. Runs of blanks give no empty words.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace

struct SigLIPTokenizer::Tables {
    std::unordered_map<std::string, std::int32_t, TextHash, std::equal_to<>> pieces;
    // Indexed by id (line number); a line without a score reads as 0, so a
    // file with unscored lines cannot shift the scores onto other pieces.
    std::vector<float> scores;
    // Counted in graphemes, the unit of the positions in segment, so it can bound the search there
    // directly.
    std::size_t maxPieceLength = 0;
    float unkScore = 0;

    // The ids of one marked word by the best total score; an earlier
    // candidate keeps a tie.
    std::vector<std::int32_t> segment(std::string_view word) const {
        const std::vector<std::size_t> bounds = graphemeBoundaries(word);
        const std::size_t n = bounds.size() - 1;
        // For the first i graphemes, best[i] is the highest total of any cut found so far, back[i]
        // the position where its last piece starts and ids[i] that piece's id.
        std::vector<float> best(n + 1, -std::numeric_limits<float>::infinity());
        std::vector<std::size_t> back(n + 1, 0);
        std::vector<std::int32_t> ids(n + 1, unknownToken);
        best[0] = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (!std::isfinite(best[j])) continue;
            // No piece is longer than maxPieceLength, so looking further ahead could not find a
            // match.
            const std::size_t last = std::min(j + maxPieceLength, n);
            for (std::size_t k = j + 1; k <= last; ++k) {
                const auto found = pieces.find(word.substr(bounds[j], bounds[k] - bounds[j]));
                if (found == pieces.end()) continue;
                const float total = best[j] + scores[static_cast<std::size_t>(found->second)];
                if (total > best[k]) {
                    best[k] = total;
                    back[k] = j;
                    ids[k] = found->second;
                }
            }
            // Offering every single character as unknown keeps the next position reachable, so a
            // character outside the vocabulary costs one unknown id instead of blocking the rest
            // of the word.
            const float unknown = best[j] + unkScore;
            if (unknown > best[j + 1]) {
                best[j + 1] = unknown;
                back[j + 1] = j;
                ids[j + 1] = unknownToken;
            }
        }
        // Following back from the end yields the last piece first, hence the reverse. With back[3]
        // = 2 and back[2] = 0, ids[3] is pushed, then ids[2], and the walk stops at 0.
        std::vector<std::int32_t> out;
        std::size_t at = n;
        do {
            out.push_back(ids[at]);
            at = back[at];
        } while (at != 0);
        std::reverse(out.begin(), out.end());
        return out;
    }
};

SigLIPTokenizer::SigLIPTokenizer(std::shared_ptr<const Tables> tables, std::int64_t contextLength)
    : tables_(std::move(tables)), contextLength_(contextLength) {}

SigLIPTokenizer::SigLIPTokenizer(std::int64_t contextLength, const std::filesystem::path& resources)
    : SigLIPTokenizer([&] {
          const std::filesystem::path file = resources / vocabularyFile;
          std::error_code error;
          // With the error code overload, a path that cannot be inspected also ends as
          // modelNotFound instead of a filesystem error.
          if (!std::filesystem::is_regular_file(file, error))
              throw EmbedderError::modelNotFound(std::string(vocabularyFile));
          return fromVocabulary(readUTF8File(file), contextLength);
      }()) {}

SigLIPTokenizer SigLIPTokenizer::fromVocabulary(std::string_view vocabulary, std::int64_t contextLength) {
    auto tables = std::make_shared<Tables>();
    tables->pieces.reserve(reservedPieces);
    float lowest = 0;
    std::int32_t line = 0;
    // The loop header advances line, so a skipped line still uses up its id: after a scored line
    // and one without a tab, the third line gets id 2. A last line needs no newline.
    for (std::size_t start = 0; start <= vocabulary.size(); ++line) {
        const std::size_t end = std::min(vocabulary.find('\n', start), vocabulary.size());
        const std::string_view text = vocabulary.substr(start, end - start);
        start = end + 1;
        const std::size_t tab = text.find('\t');
        if (tab == std::string_view::npos) continue;
        const float value = score(text.substr(0, tab));
        tables->scores.resize(static_cast<std::size_t>(line) + 1, 0);
        tables->scores[static_cast<std::size_t>(line)] = value;
        const std::string_view piece = text.substr(tab + 1);
        // Such a line keeps its place in scores but can never be matched, and it does not affect
        // lowest.
        if (piece.empty()) continue;
        // A repeated piece takes the id of its last line and counts once towards the length check
        // below.
        tables->pieces.insert_or_assign(std::string(piece), line);
        tables->maxPieceLength = std::max(tables->maxPieceLength, graphemeBoundaries(validUTF8(piece)).size() - 1);
        if (value < lowest) lowest = value;
    }
    if (tables->pieces.size() < shortestVocabulary)
        throw EmbedderError::badOutput("siglip vocabulary looks short: " + std::to_string(tables->pieces.size()) +
                                       " pieces");
    // Below the scores of all pieces, so a known single character beats the unknown token: a
    // lowest score of -15 gives -25.
    tables->unkScore = lowest - unknownPenalty;
    return SigLIPTokenizer(std::move(tables), contextLength);
}

std::vector<std::int32_t> SigLIPTokenizer::encode(std::string_view text) const {
    // Needed before the cast, which would turn a negative length into a huge one, and because the
    // end token takes one place.
    if (contextLength_ < 1) return {};
    const auto capacity = static_cast<std::size_t>(contextLength_);
    // Blanks are collapsed last because removing punctuation can leave runs of them: "A - b"
    // becomes "a b".
    const std::string normal = collapsedWhiteSpace(lowercased(withoutPunctuation(text)));
    std::vector<std::int32_t> ids;
    for (std::string_view word : words(normal)) {
        // Further words could not fit, so a long text is not segmented to its end.
        if (ids.size() >= capacity) break;
        // NFKC runs after the split, so a blank it produces stays inside its word. The marker is
        // added afterwards and is not normalised itself.
        const std::vector<std::int32_t> pieceIds = tables_->segment(std::string(wordMarker) + nfkc(word));
        ids.insert(ids.end(), pieceIds.begin(), pieceIds.end());
    }
    ids.push_back(endToken);
    // With a capacity of 4, the ids 7 8 9 10 are cut to 7 8 9 1, keeping the end token last; the
    // shorter 7 8 is padded below to 7 8 1 1.
    if (ids.size() > capacity) {
        ids.resize(capacity);
        ids.back() = endToken;
    }
    ids.resize(capacity, endToken);
    return ids;
}

} // namespace tarnix
