#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/search/search_request.h"
#include "domain/base/error.h"
#include "domain/base/id.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/result_unit.h"
#include "domain/search/search_response.h"
#include "domain/search/search_scope.h"

namespace tarnix {

class Studio;

// The longest query a search takes, in bytes and in words (blank-separated
// tokens): what a query costs grows with its words, in the full-text query
// and in the model's work.
inline constexpr std::size_t searchQueryMaxBytes = 16 * 1024;
inline constexpr std::size_t searchQueryMaxWords = 500;

// A query past those bounds.
class QueryTooLong : public Error {
public:
    QueryTooLong() : Error("That search is too long: use at most 500 words and 16 KB of text.") {}
};

// The command "search". Throws QueryTooLong before anything runs or is
// timed for a query past the bounds, and what the search throws (a store or
// embedder error); a malformed query is no error, its rest is free text.
SearchAnswer search(Studio& studio, const SearchRequest& request);

// One query of several searched together, with the filters appended after
// its own predicates.
struct SearchQuery {
    std::string text;
    std::vector<FilterPredicate> filters;
};

// The command "search" for several queries at once over one scope, with
// one ranking: each response is the one search() gives its query, while the
// rows of the index are read once for all of them (which is what a search
// spends its time on). Timed as one run under the command name, with the
// trimmed text as detail for one query and "x<count>" for more. Throws
// QueryTooLong before anything runs or is timed when any query is past the
// bounds, and what a search throws.
std::vector<SearchResponse> searchTogether(Studio& studio, const std::vector<SearchQuery>& queries,
                                           const SearchScope& scope, std::int64_t limit, std::int64_t above,
                                           ResultUnit unit, const RankingOptions& options, std::string_view commandName,
                                           const std::optional<std::vector<ProjectID>>& projects = std::nullopt);

// The first page of single shots under the production options.
std::vector<ShotResult> searchShots(Studio& studio, std::string_view query, const SearchScope& scope,
                                    const std::vector<FilterPredicate>& filters, std::int64_t limit);

// Shots like the given one, narrowed by the text: "<text> like:<shot>".
std::vector<ShotResult> moreLikeThis(Studio& studio, ShotID shot, std::string_view text, const SearchScope& scope,
                                     const std::vector<FilterPredicate>& filters, std::int64_t limit);

} // namespace tarnix
