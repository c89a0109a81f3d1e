#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/search/ranking_options.h"
#include "core/search/search_index.h"
#include "domain/base/id.h"
#include "domain/search/parsed_query.h"
#include "domain/search/result_unit.h"
#include "domain/search/search_response.h"
#include "domain/search/search_scope.h"

namespace tarnix {

class Studio;

// One search from a parsed query to ranked results: gathers what the index
// does not hold (query vectors, stored feedback, full-text matches of notes,
// on-screen text and transcripts, when named people are seen, duplicate
// preferences, cached facets) and ranks the index with it. A query without
// free text costs no model or full-text work. With the clips unit the
// results are folded one per clip, at most above + limit of them. Throws
// the embedder's or the store's error; a failing feedback or face-time read
// only leaves that evidence out.
// The projects searched are the given ones, else the scope's; the studio's
// index is brought to them first.
SearchResponse runSearch(Studio& studio, const std::optional<std::vector<ProjectID>>& projects,
                         const SearchScope& scope, const ParsedQuery& parsed, const RankingOptions& options,
                         const SearchFeedback& feedback, std::int64_t limit, std::int64_t above, ResultUnit unit);
// Several searches over the same projects, each answered as runSearch
// answers it alone, with the rows of the index read once for all of them.
std::vector<SearchResponse> runSearches(Studio& studio, const std::optional<std::vector<ProjectID>>& projects,
                                        const SearchScope& scope, const std::vector<ParsedQuery>& queries,
                                        const RankingOptions& options, const SearchFeedback& feedback,
                                        std::int64_t limit, std::int64_t above, ResultUnit unit);

// For every clip of the index that shares its media file with another, how
// much its copy is to be avoided: 2 when the file cannot be opened now, plus
// 1 without proxies. Kept in the studio's search caches.
const std::unordered_map<ClipID, std::int64_t>& loadDuplicatePreference(Studio& studio, const SearchIndex& index);

} // namespace tarnix
