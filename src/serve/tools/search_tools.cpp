/*
 * Serves the tool calls around search: result pages, completions while typing, suggestions for
 * narrowing a query, saved searches, and matches in other projects. Query handlers settle a scope
 * first, run the search or completion within it, and encode the part of the response they need.
 * Most take the scope from the arguments, but elsewhere uses the studio's own. Saved searches go
 * through commands for changes and straight to the store for listing. searchTools() ties tool
 * names to handlers.
 */
#include "serve/tools/search_tools.h"

#include <algorithm>

#include "core/search/completions.h"
#include "core/search/elsewhere.h"
#include "core/search/saved_search_commands.h"
#include "core/search/search_command.h"
#include "core/studio/studio.h"
#include "domain/search/steering.h"
#include "serve/mcp_tools.h"
#include "serve/tool_encoders.h"
#include "store/saved_searches.h"

namespace tarnix::MCPTools {

namespace {

// How many results steering and elsewhere look at.
constexpr std::int64_t lookAhead = 60;
// The first page elsewhere compares other projects against.
constexpr std::size_t firstPage = 12;
// How many lines of the summary's "mostly" phrase steering shows.
constexpr std::int64_t summaryPhrases = 3;
// Past any studio's count of shots: a later page is empty anyway.
constexpr std::int64_t mostOffset = 1'000'000'000;

nlohmann::json searchTool(const nlohmann::json& arguments, Studio& studio) {
    // An empty query browses, so "query" is read by hand: a string, any.
    const auto query = optionalString(arguments, "query");
    if (!query) throw invalidArgument("query", "a string, empty to browse");
    // A page has at least one result, unlike in complete and steering, where a limit of 0 is
    // allowed.
    const std::int64_t limit = optionalCount(arguments, "limit", 20, 1, mostListed);
    const std::int64_t offset = optionalCount(arguments, "offset", 0, 0, mostOffset);
    const SearchScope scope = projectScope(arguments, studio);
    // Only the exact word "clips" switches the unit. A missing or different word gives moments,
    // without an error.
    const ResultUnit unit = optionalString(arguments, "unit") == "clips" ? ResultUnit::clips : ResultUnit::moments;

    // The offset goes into the search too, yet the results are still counted from the top of the
    // ranking. That is why the page is cut out of them below.
    const SearchResponse response =
        search(studio, {.query = *query, .scope = scope, .limit = limit, .above = offset, .unit = unit}).response;
    nlohmann::json results = nlohmann::json::array();
    const auto& hits = response.results;
    // Both ends are held to the number of hits. With 45 hits, offset 40 and limit 20, the page
    // runs from 40 up to 45 and has five rows; with offset 100 both ends are 45 and the page is
    // empty.
    const auto first = std::min<std::size_t>(static_cast<std::size_t>(offset), hits.size());
    const auto last = std::min<std::size_t>(first + static_cast<std::size_t>(limit), hits.size());
    for (std::size_t i = first; i < last; ++i) results.push_back(shotResultJSON(hits[i]));
    // "matching" is the count from the response, not the size of this page, so a caller can tell
    // whether to ask for another.
    return {{"matching", response.matching}, {"offset", offset}, {"results", results}};
}

std::string_view kindName(Completion::Kind kind) {
    // Has no default case, so a compiler that checks switches over enums can point out a kind
    // added later without a word here.
    switch (kind) {
    case Completion::Kind::person:
        return "person";
    case Completion::Kind::tag:
        return "tag";
    case Completion::Kind::camera:
        return "camera";
    case Completion::Kind::label:
        return "label";
    case Completion::Kind::value:
        return "value";
    case Completion::Kind::said:
        return "said";
    case Completion::Kind::saved:
        return "saved";
    case Completion::Kind::attribute:
        return "attribute";
    }
    // Reached only by a number outside the listed kinds; it keeps the function from ending without
    // a return.
    return "value";
}

nlohmann::json completeTool(const nlohmann::json& arguments, Studio& studio) {
    const SearchScope scope = projectScope(arguments, studio);
    const std::string text = requiredString(arguments, "text");
    const std::int64_t limit = optionalCount(arguments, "limit", 8, 0, mostListed);
    nlohmann::json completions = nlohmann::json::array();
    // The limit is handed to complete(), so the list isn't shortened again here. "shots" in each
    // row is the completion's count.
    for (const Completion& completion : complete(studio, text, scope, {}, std::nullopt, limit))
        completions.push_back({{"kind", kindName(completion.kind)},
                               {"attribute", completion.attribute},
                               {"value", completion.value},
                               {"shots", completion.count},
                               {"token", completion.token},
                               {"detail", completion.detail()}});
    return {{"completions", completions}};
}

nlohmann::json steeringTool(const nlohmann::json& arguments, Studio& studio) {
    const SearchScope scope = projectScope(arguments, studio);
    const std::string query = requiredString(arguments, "query");
    // Kept whole, because the response and the parsed predicates are both used through references
    // into it below. The search looks at a fixed 60 results; the caller's limit plays no part in
    // it.
    const SearchAnswer answer = search(studio, {.query = query, .scope = scope, .limit = lookAhead});
    const SearchResponse& response = answer.response;
    // Caps the refinements offered, not the results searched, so asking for fewer suggestions
    // leaves "matching" and the summary as they are.
    const std::int64_t limit = optionalCount(arguments, "limit", 6, 0, mostListed);
    const std::vector<FilterPredicate>& predicates = answer.parsed.predicates;
    nlohmann::json refinements = nlohmann::json::array();
    // The predicates already in the query go along with the facets, so the offer is made with
    // knowledge of what the query filters on.
    for (const Steer& steer : Steering::offer(response.steeringFacets, response.steeringBase, predicates, limit))
        refinements.push_back(
            {{"attribute", steer.attribute}, {"value", steer.value}, {"shots", steer.count}, {"token", steer.token}});
    const std::string summary = Steering::summary(response.steeringFacets, response.matching, response.matching,
                                                  response.steeringBase, summaryPhrases, std::nullopt, std::nullopt);
    return {{"matching", response.matching}, {"summary", summary}, {"refinements", refinements}};
}

nlohmann::json savedSearchesTool(const nlohmann::json&, Studio& studio) {
    nlohmann::json searches = nlohmann::json::array();
    for (const auto& search : savedSearches(*studio.store)) searches.push_back(savedSearchJSON(search));
    return {{"searches", searches}};
}

nlohmann::json saveSearchTool(const nlohmann::json& arguments, Studio& studio) {
    const std::string name = requiredString(arguments, "name");
    const std::string query = requiredString(arguments, "query");
    // Encodes the search that saveSearch returned, in the same form saved_searches uses for its
    // rows.
    return savedSearchJSON(saveSearch(studio, name, query));
}

nlohmann::json renameSavedSearchTool(const nlohmann::json& arguments, Studio& studio) {
    const SavedSearchID id = requiredID<SavedSearchID>(arguments, "search", studio);
    const std::string name = requiredString(arguments, "name");
    renameSavedSearch(studio, id, name);
    return ok();
}

nlohmann::json removeSavedSearchTool(const nlohmann::json& arguments, Studio& studio) {
    removeSavedSearch(studio, requiredID<SavedSearchID>(arguments, "search", studio));
    return ok();
}

nlohmann::json reorderSavedSearchesTool(const nlohmann::json& arguments, Studio& studio) {
    const std::vector<SavedSearchID> ids = requiredIDs<SavedSearchID>(arguments, "searches", studio);
    // Read after the ids and before the command, so a missing position leaves the order untouched.
    const std::int64_t position = requiredInt(arguments, "position");
    reorderSavedSearches(studio, ids, position);
    return ok();
}

nlohmann::json elsewhereTool(const nlohmann::json& arguments, Studio& studio) {
    const std::string query = requiredString(arguments, "query");
    // Always the studio's own scope: only a single project has an elsewhere.
    const SearchScope scope = studioScope(studio);
    const SearchResponse response = search(studio, {.query = query, .scope = scope, .limit = lookAhead}).response;
    // Null when the scope is anything but a single project. The lookup in other projects is then
    // skipped and the answer is the empty one.
    const auto* project = std::get_if<SearchScope::Project>(&scope.value);
    // The search fetched up to 60 results, and firstPage tells the lookup that 12 of them make up
    // the first page.
    const auto found = project ? elsewhere(studio, query, project->id, response.results, firstPage) : std::nullopt;
    // The empty answer has no "line" key, because there is no summary to take it from. Callers
    // must expect it to be missing.
    if (!found) return {{"shots", 0}, {"projects", nlohmann::json::array()}};
    nlohmann::json projects = nlohmann::json::array();
    for (const auto& count : found->projects)
        projects.push_back({{"id", count.id.raw}, {"name", count.name}, {"shots", count.shots}});
    return {{"shots", found->shots}, {"line", found->summary()}, {"projects", projects}};
}

} // namespace

// The five tools on saved searches stand beside the query tools here, and each name is matched to
// its function by this table alone.
Area searchTools() {
    static constexpr Tool tools[] = {
        {"search", searchTool},
        {"complete", completeTool},
        {"steering", steeringTool},
        {"saved_searches", savedSearchesTool},
        {"save_search", saveSearchTool},
        {"rename_saved_search", renameSavedSearchTool},
        {"remove_saved_search", removeSavedSearchTool},
        {"reorder_saved_searches", reorderSavedSearchesTool},
        {"elsewhere", elsewhereTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
