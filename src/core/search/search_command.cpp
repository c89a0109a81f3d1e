/*
 * Turns query text and extra filters into parsed queries and runs them through the search pipeline
 * as a timed command. Parsing and the length bounds come before the command starts, so a refused
 * query is never timed. The shorter entry points build on the single search and add no rules of
 * their own.
 */
#include "core/search/search_command.h"

#include <string>
#include <utility>

#include "core/search/query_parser.h"
#include "core/search/search_pipeline.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

// Throws QueryTooLong for a query past the bounds.
ParsedQuery parsedWithFilters(std::string_view query, const std::vector<FilterPredicate>& filters) {
    // Tested before tokenising, so an oversized text costs no parsing. Both bounds are inclusive:
    // 500 tokens pass, 501 are refused.
    if (query.size() > searchQueryMaxBytes) throw QueryTooLong();
    const std::vector<QueryToken> tokens = QueryParser::tokenize(query);
    if (tokens.size() > searchQueryMaxWords) throw QueryTooLong();
    ParsedQuery parsed = QueryParser::parse(tokens);
    // Filters join the query's own predicates after them and are not counted as words.
    parsed.predicates.insert(parsed.predicates.end(), filters.begin(), filters.end());
    return parsed;
}

} // namespace

SearchAnswer search(Studio& studio, const SearchRequest& request) {
    ParsedQuery parsed = parsedWithFilters(request.query, request.filters);
    // The command finishes before the parsed query is moved into the answer, so the lambda can
    // safely use it by reference.
    SearchResponse response =
        runCommand(studio, request.commandName, std::string(trimmedSpacesAndTabs(request.query)), [&] {
            return runSearch(studio, request.projects, request.scope, parsed, request.options,
                             SearchFeedback{request.positives, request.negatives}, request.limit, request.above,
                             request.unit);
        });
    return {std::move(response), std::move(parsed), request.scope};
}

std::vector<SearchResponse> searchTogether(Studio& studio, const std::vector<SearchQuery>& queries,
                                           const SearchScope& scope, std::int64_t limit, std::int64_t above,
                                           ResultUnit unit, const RankingOptions& options, std::string_view commandName,
                                           const std::optional<std::vector<ProjectID>>& projects) {
    if (queries.empty()) return {};
    std::vector<ParsedQuery> parsed;
    // All queries are parsed before any is run: a single one past the bounds refuses the whole
    // batch.
    for (const SearchQuery& query : queries) parsed.push_back(parsedWithFilters(query.text, query.filters));
    std::string detail;
    // The detail is the trimmed text for one query, and for three queries it is "x3".
    if (queries.size() == 1) {
        detail = trimmedSpacesAndTabs(queries.front().text);
    } else {
        // Appended rather than added to a literal: GCC 12 warns falsely on
        // a literal + std::to_string under -O3.
        detail = "x";
        detail += std::to_string(queries.size());
    }
    return runCommand(studio, commandName, detail, [&] {
        // Runs without feedback: positives and negatives can be given only through the single
        // search.
        return runSearches(studio, projects, scope, parsed, options, SearchFeedback{}, limit, above, unit);
    });
}

std::vector<ShotResult> searchShots(Studio& studio, std::string_view query, const SearchScope& scope,
                                    const std::vector<FilterPredicate>& filters, std::int64_t limit) {
    // Fields not named here keep the defaults of the request, among them the options, the result
    // unit and the command name.
    return search(studio, {.query = std::string(query), .scope = scope, .filters = filters, .limit = limit})
        .response.results;
}

std::vector<ShotResult> moreLikeThis(Studio& studio, ShotID shot, std::string_view text, const SearchScope& scope,
                                     const std::vector<FilterPredicate>& filters, std::int64_t limit) {
    // The shot travels as query text: "beach" and shot 42 become "beach like:42", which the parser
    // reads like typed input. The added part therefore counts towards the length bounds, so a text
    // just within them can still be refused.
    const std::string query = std::string(text) + " like:" + std::to_string(shot.raw);
    return searchShots(studio, query, scope, filters, limit);
}

} // namespace tarnix
