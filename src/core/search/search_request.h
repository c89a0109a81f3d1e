#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/search/ranking_options.h"
#include "domain/base/id.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/parsed_query.h"
#include "domain/search/result_unit.h"
#include "domain/search/search_response.h"
#include "domain/search/search_scope.h"

namespace tarnix {

// What one run of the command "search" asks for: the query text as typed,
// with the filters appended after its own predicates, over the scope's
// projects (or the given list in their place). Results run from the top of
// the ranking, never from a later place: a caller showing a later page asks
// for the results above it too and skips them itself. The run is timed
// under the command name with the trimmed text as detail.
struct SearchRequest {
    std::string query{};
    SearchScope scope{};
    std::vector<FilterPredicate> filters{};
    std::int64_t limit = 60;
    // How many results above the page come with it: up to above + limit in
    // all, from the top; a negative count is none.
    std::int64_t above = 0;
    ResultUnit unit = ResultUnit::moments;
    RankingOptions options = RankingOptions::production();
    // Shots marked good and bad for this query.
    std::vector<ShotID> positives{};
    std::vector<ShotID> negatives{};
    std::string commandName = "search";
    std::optional<std::vector<ProjectID>> projects{};

    bool operator==(const SearchRequest&) const = default;
};

// The response of one search with what it answered: the query as the search
// read it (its own predicates, then the filters) and the scope it covered,
// so that a caller showing the answer need not work either out again.
struct SearchAnswer {
    SearchResponse response;
    ParsedQuery parsed;
    SearchScope scope;
};

} // namespace tarnix
