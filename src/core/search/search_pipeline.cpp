/*
 * Turns parsed queries into ranked responses in three stages: the index is loaded for the
 * projects, one RankInputs is gathered per query, and all of them are ranked together. A single
 * search runs as a batch of one, so both entry points share one path. Gathering draws on the
 * store, the embedders and the studio's search caches, and the facets of each response go back
 * into those caches for the next search with the same filters. The order matters: voices are
 * brought up to date first, then the index is loaded, and only then are its rows and masks read.
 */
#include "core/search/search_pipeline.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

#include "core/search/default_filters.h"
#include "core/search/facets.h"
#include "core/search/feedback_commands.h"
#include "core/search/index_loader.h"
#include "core/search/projects_in_scope.h"
#include "core/search/query_vector_commands.h"
#include "core/search/query_vectors.h"
#include "core/search/rank_inputs.h"
#include "core/search/ranking_engine.h"
#include "core/search/reject_candidates.h"
#include "core/search/search_adapter.h"
#include "core/search/search_caches.h"
#include "core/search/search_state.h"
#include "core/studio/studio.h"
#include "domain/numeric/unit_vector.h"
#include "domain/people/person.h"
#include "domain/search/attribute.h"
#include "domain/search/clip_results.h"
#include "media/embed/embedder.h"
#include "media/embed/text_embedder.h"
#include "store/annotations.h"
#include "store/faces.h"
#include "store/feedback.h"
#include "store/shot_text.h"
#include "store/transcripts.h"

namespace tarnix {

namespace {

// The error_code overload does not throw on a path that cannot be examined; such a path simply
// counts as missing.
bool fileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Stored feedback for the text, and that of other queries whose vectors lie
// close enough; a failed read borrows nothing.
void addStoredFeedback(Studio& studio, const std::string& text, const RankingOptions& options,
                       SearchFeedback& feedback) {
    const auto add = [&](ShotID shot, bool positive) {
        (positive ? feedback.positives : feedback.negatives).push_back(shot);
    };
    // Guarded apart from the read of other queries below, so that a failure here still lets their
    // feedback be borrowed.
    try {
        for (const auto& [shot, positive] : feedbackForQuery(*studio.store, text)) add(shot, positive);
    } catch (const std::exception& error) {
        studio.log.error(std::string("search feedback unread: ") + error.what());
    }
    // A threshold of 1 or more turns borrowing off before anything is read or embedded. The
    // negated comparison makes NaN turn it off as well.
    if (!(options.nearFeedback < 1.0f)) return;
    std::vector<FeedbackRow> others;
    std::vector<float> generic;
    try {
        others = tarnix::feedback(*studio.store, text);
        // Returning here spares the embedding of the query when there is nothing to compare it
        // with.
        if (others.empty()) return;
        generic = queryVector(studio, text, {}, "generic");
    } catch (const std::exception& error) {
        studio.log.error(std::string("search feedback of other queries unread: ") + error.what());
        return;
    }
    for (const FeedbackRow& row : others) {
        // Vectors of another length cannot be compared, and the loop below would read past the end
        // of a shorter one.
        if (row.queryVector.size() != generic.size()) continue;
        float dot = 0;
        for (std::size_t k = 0; k < generic.size(); ++k) dot += row.queryVector[k] * generic[k];
        // With nearFeedback at 0.9, a query at 0.93 lends its marks and one at 0.88 does not. A
        // borrowed mark then weighs the same as the query's own, and a shot may be listed more
        // than once.
        if (dot >= options.nearFeedback) add(row.shot, row.positive);
    }
}

// Only equality filters on a person ask for times: a filter that excludes someone has no moment to
// point to. Without such a filter the store is not read.
std::unordered_map<ClipID, std::vector<double>> peopleSeen(Studio& studio, const ParsedQuery& parsed) {
    std::vector<std::string> keys;
    for (const FilterPredicate& predicate : parsed.predicates)
        if (predicate.attribute == Attribute::person && predicate.op == FilterPredicate::Op::equals)
            for (const std::string& name : predicate.values) keys.push_back(Person::clean(name));
    if (keys.empty()) return {};
    try {
        return faceTimesOfPeople(*studio.store, keys);
    } catch (const std::exception& error) {
        studio.log.error(std::string("face times unread: ") + error.what());
        return {};
    }
}

// Whatever the operator.
bool filtersOn(const ParsedQuery& parsed, std::initializer_list<std::string_view> attributes) {
    return std::any_of(parsed.predicates.begin(), parsed.predicates.end(), [&](const FilterPredicate& predicate) {
        return std::find(attributes.begin(), attributes.end(), predicate.attribute) != attributes.end();
    });
}

} // namespace

// The lower the number, the better the copy. The reference points into the search caches, so it
// must not be kept past the next forgetDuplicatePreference.
const std::unordered_map<ClipID, std::int64_t>& loadDuplicatePreference(Studio& studio, const SearchIndex& index) {
    auto& cached = studio.search.searchCaches->duplicatePreference;
    // An empty map counts as worked out too, so a library without duplicates is not scanned again
    // for each search.
    if (cached) return *cached;
    std::map<std::string, std::vector<const Clip*>> byKey;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const IndexEntry& entry = index.entry(i);
        if (const auto key = entry.fileKey()) {
            auto& clips = byKey[*key];
            // The index has an entry per shot, so a clip comes by once for each of its shots.
            // Without this check a clip with two shots would pass for its own duplicate.
            if (std::none_of(clips.begin(), clips.end(), [&](const Clip* c) { return c->id == entry.clip.id; }))
                clips.push_back(&entry.clip);
        }
    }
    std::unordered_map<ClipID, std::int64_t> preference;
    for (const auto& [key, clips] : byKey) {
        // A file with a single clip leaves no choice, so the disk is not touched for it.
        if (clips.size() < 2) continue;
        // A copy on an unplugged drive that has proxies gets 2 + 0 = 2, a reachable copy without
        // them 0 + 1 = 1, so the reachable one is preferred.
        for (const Clip* clip : clips)
            preference[clip->id] =
                (fileExists(clip->path) ? 0 : 2) + (fileExists(studio.proxy.proxyFolder(clip->id)) ? 0 : 1);
    }
    cached = std::move(preference);
    return *cached;
}

namespace {

// What one search ranks with, gathered from the store, the models and the
// studio's caches. `index` must be the studio's, brought to the projects.
RankInputs rankInputs(Studio& studio, const SearchIndex& index, const ParsedQuery& parsed,
                      const RankingOptions& options, const SearchFeedback& feedback, std::int64_t limit,
                      std::int64_t above, ResultUnit unit) {
    RankInputs inputs;
    // Not a copy, which would cost a copy of every entry's record: the whole
    // search runs in this call on the main thread, the only thread that
    // changes the index, so nothing changes it while it is ranked.
    inputs.index = std::shared_ptr<const SearchIndex>(std::shared_ptr<void>{}, &index);
    inputs.parsed = parsed;
    // The facet key and the masks below are built from this completed list, not from
    // parsed.predicates, so it has to be set before them.
    inputs.predicates = withDefaultFilters(parsed.predicates, parsed.likeShot || parsed.takesShot);
    inputs.options = options;
    inputs.limit = limit;
    const std::string& text = parsed.text;
    const bool withText = !text.empty();

    if (withText) {
        inputs.q = queryVector(studio, text, parsed.negatives, options.templates);
        // Applied before an example shot is mixed in below, so the adapter changes the text's
        // vector only.
        if (options.adapter)
            if (const auto& matrix = adapter(studio)) inputs.q = applyAdapter(*matrix, *inputs.q);
    }
    inputs.feedback = feedback;
    // Feedback handed in by the caller takes the place of the stored feedback; the two are not
    // merged.
    if (feedback.isEmpty() && options.feedbackWeight > 0 && withText)
        addStoredFeedback(studio, text, options, inputs.feedback);
    // Text and example are added and scaled back to unit length: (1, 0) and (0, 1) give about
    // (0.71, 0.71). An example that is not in the index leaves q as it was.
    if (parsed.likeShot) {
        for (std::size_t i = 0; i < index.size(); ++i) {
            if (index.entry(i).shot.id != *parsed.likeShot) continue;
            const std::vector<float> shot(index.meanRow(i), index.meanRow(i) + SearchIndex::dim);
            inputs.q = inputs.q ? l2Normalized(vectorSum(*inputs.q, shot)) : shot;
            break;
        }
    }
    // A query made of exclusions alone has no vector to push away from, so a neutral phrase stands
    // in for the text.
    if (!inputs.q && !parsed.negatives.empty())
        inputs.q = queryVector(studio, "a photo", parsed.negatives, options.templates);
    // The parts are used only when the text splits into at least two. They are embedded without
    // the negatives, which the whole query's vector already carries.
    if (options.decompose && !parsed.likeShot) {
        const std::vector<std::string> concepts = decomposeQuery(text);
        if (concepts.size() > 1)
            for (const std::string& concept_ : concepts)
                inputs.decomposed.push_back(queryVector(studio, concept_, {}, options.templates));
    }
    if (options.rerankWeight > 0 && studio.adapters.reranker && withText)
        inputs.rerankQuery = rerankQueryVector(studio, text, options.templates);
    // Without a sentence embedder the vector stays unset, and SignalFiller then gives no "about"
    // signal.
    if (options.semanticBoost > 0 && withText && studio.adapters.sentences)
        inputs.sentenceVector = studio.adapters.sentences->embed(text);
    if (withText) {
        inputs.annotated = searchAnnotations(*studio.store, text);
        inputs.ocr = searchShotText(*studio.store, text);
        inputs.said = searchTranscripts(*studio.store, text);
    }
    if (options.foldDuplicates) inputs.duplicatePreference = loadDuplicatePreference(studio, index);
    const std::int64_t wantedAbove = std::max<std::int64_t>(above, 0);
    // Folding shots into clips shortens the list, so the clips unit asks for a reserve: above 10
    // and limit 60 give 10 + 3 * 70 = 220, where moments need only 10.
    inputs.beyond = unit == ResultUnit::moments ? wantedAbove : wantedAbove + 3 * (wantedAbove + limit);
    if (options.personWindow > 0 && withText) inputs.seen = peopleSeen(studio, parsed);
    // Facets are reused only for the same completed filters and the same takesShot; otherwise they
    // stay unset here and runSearches deals with them.
    const FacetKey key{inputs.predicates, parsed.takesShot};
    if (const auto& cached = studio.search.searchCaches->facets; cached && cached->first == key)
        inputs.facets = cached->second;
    inputs.words = cachedValueWords(studio, index);
    // Masks are kept per predicate across searches and built on first use; the map's new slot
    // starts out null. They are pushed in the order of inputs.predicates, since countFacets is
    // given both lists. Sharing ownership keeps a mask alive for this search even if the cache
    // lets go of it.
    for (const FilterPredicate& predicate : inputs.predicates) {
        auto& mask = studio.search.searchCaches->masks[predicate];
        if (!mask) mask = std::make_shared<const std::vector<bool>>(predicateMask(predicate, index));
        inputs.masks.push_back(mask);
    }

    return inputs;
}

} // namespace

SearchResponse runSearch(Studio& studio, const std::optional<std::vector<ProjectID>>& projects,
                         const SearchScope& scope, const ParsedQuery& parsed, const RankingOptions& options,
                         const SearchFeedback& feedback, std::int64_t limit, std::int64_t above, ResultUnit unit) {
    // Taking the front relies on runSearches answering each query, which it also does for an empty
    // index.
    return runSearches(studio, projects, scope, {parsed}, options, feedback, limit, above, unit).front();
}

std::vector<SearchResponse> runSearches(Studio& studio, const std::optional<std::vector<ProjectID>>& projects,
                                        const SearchScope& scope, const std::vector<ParsedQuery>& queries,
                                        const RankingOptions& options, const SearchFeedback& feedback,
                                        std::int64_t limit, std::int64_t above, ResultUnit unit) {
    if (queries.empty()) return {};
    // A given list wins over the scope even when it is empty.
    const std::vector<ProjectID> searched = projects ? *projects : projectsInScope(*studio.store, scope);
    const auto anyFiltersOn = [&](std::initializer_list<std::string_view> attributes) {
        return std::any_of(queries.begin(), queries.end(),
                           [&](const ParsedQuery& parsed) { return filtersOn(parsed, attributes); });
    };
    // Who speaks comes from the last sweep of the speaker turns; one that is
    // behind them would filter on voices matched before the latest turns.
    if (anyFiltersOn({Attribute::speaker, Attribute::person})) studio.search.ensureVoicesCurrent(studio);
    // Each RankInputs points to this index without owning it, so nothing from here to the end of
    // ranking may replace it.
    const SearchIndex& index = loadedIndex(studio, searched);
    if (anyFiltersOn({Attribute::suggested})) rejectSuggestions(studio, searched);
    // One empty response per query keeps the answers in line with the queries, and no model is
    // run.
    if (index.empty()) return std::vector<SearchResponse>(queries.size(), SearchResponse({}, {}, 0));

    std::vector<RankInputs> inputs;
    inputs.reserve(queries.size());
    for (const ParsedQuery& parsed : queries)
        inputs.push_back(rankInputs(studio, index, parsed, options, feedback, limit, above, unit));
    // Searches with the same filters count the same facets: the first
    // counts them for the others, as the cache does from one search to the
    // next.
    for (std::size_t n = 0; n < inputs.size(); ++n) {
        // Of three queries with equal filters the first counts and the other two copy its facets.
        // A lone query is left without them at this point.
        if (inputs[n].facets) continue;
        const FacetKey key{inputs[n].predicates, queries[n].takesShot};
        for (std::size_t earlier = 0; earlier < n && !inputs[n].facets; ++earlier)
            if (inputs[earlier].facets && FacetKey{inputs[earlier].predicates, queries[earlier].takesShot} == key)
                inputs[n].facets = inputs[earlier].facets;
        if (!inputs[n].facets && queries.size() > 1)
            inputs[n].facets = countFacets(*inputs[n].words, inputs[n].predicates, inputs[n].masks);
    }
    // These point into inputs, which must therefore not grow or move until the ranking has
    // returned.
    std::vector<const RankInputs*> runs;
    for (const RankInputs& each : inputs) runs.push_back(&each);
    std::vector<SearchResponse> responses = rankShotsTogether(runs);

    const std::int64_t wantedAbove = std::max<std::int64_t>(above, 0);
    for (std::size_t n = 0; n < responses.size(); ++n) {
        SearchResponse& response = responses[n];
        // The cache holds a single key, so each query replaces the one before it and a batch
        // leaves the facets of its last query.
        studio.search.searchCaches->facets.emplace(FacetKey{inputs[n].predicates, queries[n].takesShot},
                                                   response.facets);
        if (unit == ResultUnit::clips) {
            // Folding comes before the cut, so that the limit counts clips and not shots. With
            // above 10 and limit 60 at most 70 remain; a negative sum is raised to 0 first, as the
            // cast would turn it into a huge count.
            std::vector<ShotResult> clips = ClipResults::collapse(response.results);
            const auto kept = static_cast<std::size_t>(std::max<std::int64_t>(wantedAbove + limit, 0));
            if (clips.size() > kept) clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(kept), clips.end());
            response.results = std::move(clips);
        }
    }
    return responses;
}

} // namespace tarnix
