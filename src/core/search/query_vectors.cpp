/*
 * Turns a search text into what the ranking compares with the index: one unit-length query vector,
 * and a list of the separate concepts the text names. The two functions share no state. The split
 * is plain text work that needs no embedder, and its pieces come out in the order they stood in
 * the query.
 */
#include "core/search/query_vectors.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/indexing/prompt_templates.h"
#include "domain/base/text.h"
#include "domain/numeric/unit_vector.h"

namespace tarnix {

namespace {

// Tried in this order: the longer phrases before the short prepositions
// they contain.
constexpr std::array<std::string_view, 17> conceptSeparators{
    ", ",       " and ",  " with ",   " while ", " in front of ", " next to ", " beside ", " behind ", " on a ",
    " on the ", " in a ", " in the ", " at a ",  " at the ",      " on ",      " in ",     " at "};

// Separators next to each other or at an end leave empty pieces, which decomposeQuery drops later.
// The separator must not be empty, or the search would find it at the same place without end.
std::vector<std::string> splitAll(const std::vector<std::string>& pieces, std::string_view separator) {
    std::vector<std::string> parts;
    for (const std::string& piece : pieces) {
        std::size_t from = 0;
        for (std::size_t at = piece.find(separator); at != std::string::npos; at = piece.find(separator, from)) {
            parts.push_back(piece.substr(from, at - from));
            from = at + separator.size();
        }
        parts.push_back(piece.substr(from));
    }
    return parts;
}

bool holdsContentWord(std::string_view piece) {
    std::size_t from = 0;
    while (from <= piece.size()) {
        const std::size_t blank = std::min(piece.find(' ', from), piece.size());
        const std::string_view word = piece.substr(from, blank - from);
        // Characters as a reader counts them, so "été" is a word of three.
        const bool longEnough = !word.empty() && graphemeBoundaries(validUTF8(word)).size() > 3;
        if (longEnough && word != "the" && word != "and" && word != "with") return true;
        from = blank + 1;
    }
    return false;
}

} // namespace

std::vector<float> queryEmbedding(std::string_view text, const std::vector<std::string>& negatives,
                                  const Embedder& embedder, std::string_view setName) {
    std::vector<float> query = templateVector(text, embedder, setName);
    for (const std::string& negative : negatives) {
        const std::vector<float> away = templateVector(negative, embedder, setName);
        // A value of 0.6 with negatives of 0.2 and 0.4 becomes 0.6 - 0.1 - 0.2 = 0.3. Scaling
        // waits until all are subtracted, so their order carries no weight.
        for (std::size_t i = 0; i < query.size(); ++i) query[i] -= 0.5f * away[i];
    }
    return l2Normalized(std::move(query));
}

std::vector<std::string> decomposeQuery(std::string_view text) {
    std::vector<std::string> pieces{lowercased(text)};
    // "A dog and a cat on the beach" is first cut at " and ", then "a cat on the beach" at " on
    // the ", giving "a dog", "a cat" and "beach".
    for (std::string_view separator : conceptSeparators) pieces = splitAll(pieces, separator);
    std::vector<std::string> concepts;
    for (const std::string& piece : pieces) {
        const std::size_t first = piece.find_first_not_of(" \n\r");
        if (first == std::string::npos) continue;
        std::string trimmed = piece.substr(first, piece.find_last_not_of(" \n\r") - first + 1);
        if (holdsContentWord(trimmed)) concepts.push_back(std::move(trimmed));
    }
    if (concepts.size() < 2) return {};
    return concepts;
}

} // namespace tarnix
