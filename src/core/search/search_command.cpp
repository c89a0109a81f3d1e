#include "core/search/search_command.h"

#include <string>

#include "core/search/projects_in_scope.h"
#include "core/search/query_parser.h"
#include "core/search/search_pipeline.h"
#include "core/studio/command_runner.h"
#include "domain/base/text.h"
#include "store/transcripts.h"

namespace tarnix {

SearchResponse search(Studio& studio, std::string_view query, const SearchScope& scope,
                      const std::vector<FilterPredicate>& filters, std::int64_t limit, std::int64_t offset,
                      ResultUnit unit, const RankingOptions& options, const std::vector<ShotID>& positives,
                      const std::vector<ShotID>& negatives, std::string_view commandName,
                      const std::optional<std::vector<ProjectID>>& projects) {
    if (query.size() > searchQueryMaxBytes) throw QueryTooLong();
    const std::vector<QueryToken> tokens = QueryParser::tokenize(query);
    if (tokens.size() > searchQueryMaxWords) throw QueryTooLong();
    ParsedQuery parsed = QueryParser::parse(tokens);
    parsed.predicates.insert(parsed.predicates.end(), filters.begin(), filters.end());
    return runCommand(studio, commandName, std::string(trimmedSpacesAndTabs(query)), [&] {
        return runSearch(studio, projects, scope, parsed, options, SearchFeedback{positives, negatives}, limit, offset,
                         unit);
    });
}

std::vector<ShotResult> searchShots(Studio& studio, std::string_view query, const SearchScope& scope,
                                    const std::vector<FilterPredicate>& filters, std::int64_t limit) {
    return search(studio, query, scope, filters, limit, 0, ResultUnit::moments).results;
}

std::vector<ShotResult> moreLikeThis(Studio& studio, ShotID shot, std::string_view text, const SearchScope& scope,
                                     const std::vector<FilterPredicate>& filters, std::int64_t limit) {
    const std::string query = std::string(text) + " like:" + std::to_string(shot.raw);
    return searchShots(studio, query, scope, filters, limit);
}

std::int64_t shotCountInScope(Studio& studio, const SearchScope& scope) {
    return shotCount(*studio.store, projectsInScope(*studio.store, scope));
}

} // namespace tarnix
