#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/search/search_index.h"
#include "domain/search/completion.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/search_response.h"
#include "domain/search/search_scope.h"

namespace tarnix {

class Studio;

// The command "complete": completions of a half-typed piece of a query from
// the index of the scope's projects: sort words after "sort:", an
// attribute's values after its word and ":", and for a plain word attribute
// values, attribute words, spoken phrases and saved searches. Blank text
// answers nothing without running the command. The facets on screen, when
// given, take the place of counting. Throws the store's error of reading
// the scope; a failed read of the saved searches only leaves them out.
std::vector<Completion> complete(Studio& studio, std::string_view text, const SearchScope& scope,
                                 const std::vector<FilterPredicate>& filters,
                                 const std::optional<std::vector<Facet>>& facets, std::int64_t limit);

// Phrases of two to four words said in the index's clips that start with a
// word beginning with the typed text (three characters at least), said in
// the most clips first.
std::vector<Completion> spokenPhrases(Studio& studio, std::string_view typed, const SearchIndex& index,
                                      std::int64_t limit);

// A transcript's words as phrases are matched: split at blanks, lower case,
// without punctuation at either end.
std::vector<std::string> segmentWords(std::string_view text);

} // namespace tarnix
