/*
 * Turns a half-typed piece of a query into suggestions. complete trims the text and runs
 * buildCompletions as a studio command, which loads the index for the scope and branches on the
 * first colon: without one, facet values, attribute words, spoken phrases and saved searches go
 * into one ranking; with one, the word before it picks either the sort orders or the values of a
 * single attribute. Spoken words and value counts are kept in studio.search.searchCaches, so
 * further keystrokes reuse them instead of walking the index again.
 */
#include "core/search/completions.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "core/search/default_filters.h"
#include "core/search/index_loader.h"
#include "core/search/projects_in_scope.h"
#include "core/search/query_parser.h"
#include "core/search/search_caches.h"
#include "core/search/search_state.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "domain/base/text.h"
#include "domain/search/attribute.h"
#include "domain/search/result_order.h"
#include "domain/search/search_words.h"
#include "store/saved_searches.h"

namespace tarnix {

namespace {

// A std::exception on the way drops the whole list, including entries already gathered, and is
// logged, so completion goes on with its other sources.
std::vector<Completion> savedCompletions(Studio& studio) {
    std::vector<Completion> completions;
    try {
        for (const SavedSearch& saved : savedSearches(*studio.store))
            completions.push_back({Completion::Kind::saved, "", saved.name, 0, saved.query});
    } catch (const std::exception& error) {
        studio.log.error(std::string("saved searches unread for completion: ") + error.what());
        return {};
    }
    return completions;
}

std::vector<Completion> buildCompletions(Studio& studio, const SearchScope& scope, const std::string& text,
                                         std::int64_t limit, const std::optional<std::vector<Facet>>& facets,
                                         const std::vector<FilterPredicate>& filters) {
    const SearchIndex& index = loadedIndex(studio, projectsInScope(*studio.store, scope));
    if (index.empty()) return {};
    // The false leaves photos out of the counts unless the caller's filters name the kind
    // attribute.
    const std::vector<FilterPredicate> predicates = withDefaultFilters(filters, false);
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        // A given facet list is used here even when it is empty; counting happens only without
        // one. At most 2 spoken phrases enter the ranking, whatever the overall limit.
        const std::vector<Facet> values = facets ? *facets : valueFacets(studio, text, std::nullopt, predicates, index);
        return Completions::rank(text, values, Completions::attributeNames(), QueryParser::aliases(),
                                 spokenPhrases(studio, text, index, 2), savedCompletions(studio), limit);
    }
    // Lower case comes first, so the alias lookup and the comparisons after it see one spelling.
    std::string key = lowercased(std::string_view(text).substr(0, colon));
    if (const auto alias = QueryParser::aliases().find(key); alias != QueryParser::aliases().end()) key = alias->second;
    const std::string_view rest = std::string_view(text).substr(colon + 1);
    if (key == resultOrderKey) {
        const std::string typed = lowercased(rest);
        std::vector<Completion> orders;
        for (const ResultOrder order : allResultOrders) {
            // Tested before the push, so a limit of 0 gives nothing. With nothing typed after the
            // colon, each name matches and the orders are listed up to the limit.
            if (static_cast<std::int64_t>(orders.size()) >= limit) break;
            const std::string name(toText(order));
            if (name.starts_with(typed)) orders.push_back({Completion::Kind::value, "sort", name, 0, token(order)});
        }
        return orders;
    }
    if (!Attribute::filterable().contains(key)) return {};
    std::string typed(rest);
    // A quote may already be typed: "new y is matched as new y.
    std::erase(typed, '"');
    // Facets on screen serve only when one of them belongs to this attribute. An empty list, or
    // one about other attributes, falls back to counting, unlike the plain word case above.
    const bool shown = facets && std::any_of(facets->begin(), facets->end(),
                                             [&](const Facet& facet) { return facet.attribute == key; });
    const std::vector<Facet> values = shown ? *facets : valueFacets(studio, typed, key, predicates, index);
    return Completions::rank(text, values, Completions::attributeNames(), QueryParser::aliases(), {}, {}, limit);
}

} // namespace

std::vector<std::string> segmentWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // The last piece ends at text.size(), which puts start one past it and ends the loop. Double
    // or trailing blanks make empty pieces, which are dropped.
    while (start <= text.size()) {
        const std::size_t blank = std::min(text.find(' ', start), text.size());
        const std::string word(trimmedPunctuation(lowercased(text.substr(start, blank - start))));
        if (!word.empty()) words.push_back(word);
        start = blank + 1;
    }
    return words;
}

std::vector<Completion> spokenPhrases(Studio& studio, std::string_view typed, const SearchIndex& index,
                                      std::int64_t limit) {
    if (characterCount(typed) < 3) return {};
    const std::string prefix = lowercased(typed);
    auto& spoken = studio.search.searchCaches->spokenWords;
    // Split once and kept. Nothing here compares the kept words with index, so they hold only
    // until the caches are dropped. Segments stay separate, so no phrase runs from one into the
    // next.
    if (!spoken) {
        spoken.emplace();
        for (const auto& [clip, segments] : index.transcripts())
            for (const TranscriptSegment& segment : segments) spoken->emplace_back(clip, segmentWords(segment.text));
    }
    std::map<std::string, std::unordered_set<ClipID>> clipsOfPhrase;
    for (const auto& [clip, words] : *spoken) {
        // Stopping one short of the end leaves at least one word to follow. For "we went to the
        // beach today" and the typed text "wen", k is 1 and the inner loop adds words 2 to 4,
        // giving "went to the beach".
        for (std::size_t k = 0; k + 1 < words.size(); ++k) {
            if (!words[k].starts_with(prefix)) continue;
            std::string phrase = words[k];
            for (std::size_t w = k + 1; w < std::min(words.size(), k + 4); ++w) phrase += " " + words[w];
            // A set of clips, so a phrase repeated within one clip counts once.
            clipsOfPhrase[phrase].insert(clip);
        }
    }
    std::vector<std::pair<std::string, std::int64_t>> phrases;
    for (const auto& [phrase, clips] : clipsOfPhrase)
        phrases.emplace_back(phrase, static_cast<std::int64_t>(clips.size()));
    // The map gave them in text order; the stable sort keeps it among equals.
    std::stable_sort(phrases.begin(), phrases.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<Completion> completions;
    for (const auto& [phrase, count] : phrases) {
        if (static_cast<std::int64_t>(completions.size()) >= limit) break;
        completions.push_back({Completion::Kind::said, "", phrase, count, "\"" + phrase + "\""});
    }
    return completions;
}

std::vector<Completion> complete(Studio& studio, std::string_view text, const SearchScope& scope,
                                 const std::vector<FilterPredicate>& filters,
                                 const std::optional<std::vector<Facet>>& facets, std::int64_t limit) {
    const std::string trimmed(trimmedSpacesAndTabs(text));
    if (trimmed.empty()) return {};
    // The lambda holds references to trimmed and the parameters, so it must run before this call
    // returns.
    return runCommand(studio, "complete", trimmed,
                      [&] { return buildCompletions(studio, scope, trimmed, limit, facets, filters); });
}

} // namespace tarnix
