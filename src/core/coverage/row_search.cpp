/*
 * Turns the moments of a sheet into coverage rows. Each moment first becomes a RowSearch, which
 * either settles at once, because it asks for voices the project never heard, or carries a parsed
 * query. The unsettled rows are searched as one batch, and those left empty under a chapter
 * predicate go through a second batch without it. Each batch cuts hits by score and drops unusable
 * ones before evaluatedRow orders or judges them and calls evaluateRow. Entry positions and the
 * sync layout come from ShotLookups, held on the studio and rebuilt when the index or the sync
 * rows have changed.
 */
#include "core/coverage/row_search.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "core/coverage/coverage_picks.h"
#include "core/coverage/coverage_state.h"
#include "core/coverage/found_groups.h"
#include "core/coverage/row_evaluation.h"
#include "core/coverage/shot_grouping.h"
#include "core/search/index_loader.h"
#include "core/search/query_parser.h"
#include "core/search/query_vector_commands.h"
#include "core/search/search_command.h"
#include "core/search/search_index.h"
#include "core/search/search_state.h"
#include "core/studio/studio.h"
#include "core/sync/syncing_state.h"
#include "domain/labels/label_category.h"
#include "domain/labels/label_vocabulary.h"
#include "domain/search/attribute.h"

namespace tarnix {

namespace {

// The first hits whose pictures are measured against the query's words.
constexpr std::size_t answerSample = 5;

// Only an equality counts: a label attribute used with another operator neither widens the query
// nor marks it as asking for labels.
bool isLabelPredicate(const FilterPredicate& predicate) {
    return predicate.op == FilterPredicate::Op::equals && LabelCategory::named(predicate.attribute).has_value();
}

// The best match of the query's words with the centre frames of the first
// hits; none when the words cannot be embedded or no hit is in the index.
std::optional<float> answerOf(Studio& studio, const ParsedQuery& parsed, const std::vector<ShotResult>& hits,
                              const std::unordered_map<ShotID, std::size_t>& positions) {
    std::vector<float> vector;
    // A failure to embed is not passed on: the row goes on without an answer, and evaluatedRow
    // then keeps its hits.
    try {
        vector = queryVector(studio, parsed.text, parsed.negatives, "auto");
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // A picture tower that knows no words gives every text the zero vector:
    // the pictures were not measured against the words at all, so there is
    // nothing to judge them by, as when the words cannot be embedded.
    if (std::all_of(vector.begin(), vector.end(), [](float value) { return value == 0; })) return std::nullopt;
    std::optional<float> best;
    for (std::size_t i = 0; i < std::min(hits.size(), answerSample); ++i) {
        const auto position = positions.find(hits[i].shot.id);
        // A position can be missing or lie past the end of the index, so such a hit is skipped
        // rather than read. When the whole sample is skipped, best stays empty and nothing is
        // judged.
        if (position == positions.end() || position->second >= searchIndex(studio).size()) continue;
        const float match = centreFrameMatch(searchIndex(studio), position->second, vector);
        // The best match decides, not the average: sampled matches of 0.18, 0.31 and 0.22 answer
        // 0.31, so one fitting picture can keep the whole row's hits.
        if (!best || match > *best) best = match;
    }
    return best;
}

} // namespace

MomentQuery parseMomentQuery(const SearchIndex& index, const Moment& moment, ProjectID project,
                             const ActiveLabels& labels) {
    const ParsedQuery parsed = QueryParser::parse(moment.query);
    MomentQuery query;
    query.text = moment.query;
    std::vector<const FilterPredicate*> labelPredicates;
    for (const FilterPredicate& predicate : parsed.predicates) {
        if (isLabelPredicate(predicate)) labelPredicates.push_back(&predicate);
        // Naming a person or speaker, like naming a label, turns off both the score cut and the
        // picture check for the row.
        if (predicate.op == FilterPredicate::Op::equals &&
            (predicate.attribute == Attribute::person || predicate.attribute == Attribute::speaker))
            query.asksForPeopleOrLabels = true;
    }
    if (!labelPredicates.empty()) query.asksForPeopleOrLabels = true;

    // A query naming only label values is ranked by what those labels mean.
    if (parsed.text.empty() && !labelPredicates.empty()) {
        const std::vector<LabelDefinition> definitions = LabelVocabulary{labels.packs, labels.labels}.known();
        std::string prompts;
        for (const FilterPredicate* predicate : labelPredicates)
            for (const std::string& value : predicate->values) {
                // The attribute must match as well as the value. A value the known labels lack
                // adds nothing, so a query of only unknown labels keeps its text as written.
                const auto definition =
                    std::find_if(definitions.begin(), definitions.end(), [&](const LabelDefinition& label) {
                        return label.attribute == predicate->attribute && label.value == value;
                    });
                if (definition != definitions.end()) prompts += " " + definition->prompt;
            }
        query.text += prompts;
    }

    query.predicates.emplace_back(std::string(Attribute::project), std::to_string(project.raw));
    // A part of the day the index does not hold for this project is left out from the start, so it
    // cannot empty the first search.
    if (moment.chapter && projectHasChapter(index, project, *moment.chapter))
        query.predicates.emplace_back(std::string(Attribute::chapter), *moment.chapter);
    return query;
}

// The syncs parameter has been moved from by the time sameMoments is built, so the member is read
// through this->syncs. That relies on syncs being declared before sameMoments, since members are
// initialised in declaration order.
ShotLookups::ShotLookups(const SearchIndex& index, std::unordered_map<ClipID, ClipSync> syncs,
                         std::int64_t indexChanges)
    : indexChanges(indexChanges), indexSize(index.size()), syncs(std::move(syncs)), positions(entryIndexByShot(index)),
      sameMoments(index, this->syncs) {}

std::shared_ptr<const ShotLookups> shotLookups(Studio& studio) {
    const std::shared_ptr<const ShotLookups>& held = studio.coverage.coverageLookups;
    // Any one difference forces a rebuild: the change counter, the number of entries, or the sync
    // rows, which are compared by value.
    if (!held || held->indexChanges != studio.search.indexChanges || held->indexSize != searchIndex(studio).size() ||
        held->syncs != studio.sync.syncByClip)
        studio.coverage.coverageLookups = std::make_shared<const ShotLookups>(
            searchIndex(studio), studio.sync.syncByClip, studio.search.indexChanges);
    // Returned by value, so a caller that holds the pointer keeps its lookups alive even when a
    // later call replaces the studio's.
    return studio.coverage.coverageLookups;
}

std::vector<ShotResult> scoreCut(std::vector<ShotResult> results, float cut, float band) {
    // Starting from the first score rather than from 0 keeps the band right when every score is
    // negative.
    float top = 0;
    for (std::size_t i = 0; i < results.size(); ++i) top = i == 0 ? results[i].score : std::max(top, results[i].score);
    // The stricter limit holds: with a cut of 0.20, a band of 0.05 and a best score of 0.31 the
    // floor is 0.26, while a best of 0.22 leaves it at 0.20. The test below asks for "not at least
    // the floor", so a score that is not a number is dropped too.
    const float floor = std::max(cut, top - band);
    // The cut weighs how closely the pictures match; a hit the words found
    // (said, read on screen) counts as search counts it, whatever its score.
    std::erase_if(results, [&](const ShotResult& result) { return !result.evidence && !(result.score >= floor); });
    return results;
}

std::vector<std::string> unheardNames(const Moment& moment, const std::set<std::string>& heard,
                                      const std::unordered_map<std::string, std::string>& peopleNames) {
    if (heard.empty()) return {};
    std::vector<std::string> unheard;
    for (const FilterPredicate& predicate : QueryParser::parse(moment.query).predicates) {
        // A person asked for by sight needs no voice; only a policy that wants utterances makes
        // the person predicate a request to hear them.
        const bool asksToHear = predicate.op == FilterPredicate::Op::equals &&
                                (predicate.attribute == Attribute::speaker ||
                                 (predicate.attribute == Attribute::person && moment.policy.utterance));
        if (!asksToHear) continue;
        std::vector<std::string> named;
        // "voice 3" is a voice nobody has named yet, heard by definition.
        for (const std::string& value : predicate.values)
            if (!value.starts_with("voice ")) named.push_back(value);
        // The values of one predicate are alternatives: of two names, one heard voice is enough
        // and neither is reported. Separate predicates are judged each on its own.
        if (std::any_of(named.begin(), named.end(), [&](const std::string& name) { return heard.contains(name); }))
            continue;
        for (const std::string& name : named)
            if (std::find(unheard.begin(), unheard.end(), name) == unheard.end()) unheard.push_back(name);
    }
    // Keys are swapped for shown names only now, as the comparison with heard and the check for
    // duplicates both work on keys.
    for (std::string& name : unheard)
        if (const auto shown = peopleNames.find(name); shown != peopleNames.end()) name = shown->second;
    return unheard;
}

bool isUsableHit(const SearchIndex& index, const ShotResult& hit,
                 const std::unordered_map<ShotID, std::size_t>& positions, const CoverageOptions& options) {
    const auto position = positions.find(hit.shot.id);
    if (position == positions.end() || position->second >= index.size()) return true;
    if (index.values(position->second).suggestion) return false;
    return !options.noCards || !looksLikeCard(index, position->second);
}

namespace {

// A moment's row on its way: settled without a search, or searched.
struct RowSearch {
    // Points into the caller's list of moments, which must outlive the row.
    const Moment* moment = nullptr;
    std::optional<MomentCoverage> settled;
    MomentQuery query;
    ParsedQuery parsed;
    bool byScore = false;
    std::vector<ShotResult> hits;
};

bool isChapter(const FilterPredicate& predicate) { return predicate.attribute == Attribute::chapter; }

RowSearch rowSearch(Studio& studio, const Moment& moment, ProjectID project, const SheetInputs& inputs) {
    RowSearch row;
    row.moment = &moment;
    std::set<std::string> heard;
    for (const auto& [clip, turns] : inputs.voices)
        for (const VoicedTurn& voiced : turns) heard.insert(voiced.voice.key);
    if (std::vector<std::string> unheard = unheardNames(moment, heard, inputs.peopleNames); !unheard.empty()) {
        MomentCoverage settled;
        settled.moment = moment;
        if (moment.chapter && projectHasChapter(searchIndex(studio), project, *moment.chapter))
            settled.chapter = moment.chapter;
        settled.unheard = std::move(unheard);
        row.settled = std::move(settled);
        return row;
    }
    row.query = parseMomentQuery(searchIndex(studio), moment, project, inputs.labels);
    // Parsed from the widened text, so a label-only query whose prompts were found can have words
    // here although the moment's own query has none.
    row.parsed = QueryParser::parse(row.query.text);
    // Scores are cut only where free words alone drive the search; a row without words, or one
    // naming people or labels, keeps hits of any score.
    row.byScore = !row.parsed.text.empty() && !row.query.asksForPeopleOrLabels;
    return row;
}

// Searches the rows together, each with its predicates, and keeps their
// usable hits.
void searchRows(Studio& studio, ProjectID project, const CoverageOptions& options,
                const std::vector<std::pair<RowSearch*, std::vector<FilterPredicate>>>& rows) {
    if (rows.empty()) return;
    ensureIndexLoaded(studio, project);
    std::vector<SearchQuery> queries;
    for (const auto& [row, predicates] : rows) queries.push_back({row->query.text, predicates});
    // The loop below pairs responses[n] with rows[n], so the queries must stay in the order of the
    // rows.
    std::vector<SearchResponse> responses = searchTogether(
        studio, queries, SearchScope{SearchScope::Project{project}}, options.depth, 0, ResultUnit::moments,
        RankingOptions::production(), "coverage_search", indexLoader(studio).loaded);
    // Fetched after the index has been loaded and searched, since an earlier set could describe
    // other entries.
    const std::shared_ptr<const ShotLookups> lookups = shotLookups(studio);
    for (std::size_t n = 0; n < rows.size(); ++n) {
        RowSearch& row = *rows[n].first;
        std::vector<ShotResult> results = std::move(responses[n].results);
        // The cut comes before the usability test, so the best score is taken over all results,
        // including shots that are then dropped.
        if (row.byScore) results = scoreCut(std::move(results), options.cut, options.band);
        std::erase_if(results, [&](const ShotResult& result) {
            return !isUsableHit(searchIndex(studio), result, lookups->positions, options);
        });
        row.hits = std::move(results);
    }
}

// Empties the row it is given: the settled coverage or the hits are moved out, so a row can be
// evaluated only once.
MomentCoverage evaluatedRow(Studio& studio, RowSearch& row, ProjectID project, const SheetInputs& inputs) {
    if (row.settled) return std::move(*row.settled);
    const CoverageOptions& options = inputs.options;
    std::optional<float> answer;
    // Without words there is no match to judge by, so sharpness sets the order and answer stays
    // empty.
    if (row.parsed.text.empty()) {
        sortBySharpness(searchIndex(studio), row.hits, shotLookups(studio)->positions);
    } else if (!row.query.asksForPeopleOrLabels && !row.hits.empty()) {
        // The limit below is strict: with options.answer at 0.25, a match of 0.24 drops the hits
        // without evidence and a match of 0.25 keeps them all. The match goes on to evaluateRow
        // either way.
        answer = answerOf(studio, row.parsed, row.hits, shotLookups(studio)->positions);
        // Footage whose pictures do not answer the words holds no hit, but
        // for the hits the words themselves found.
        if (options.answer && answer && *options.answer > *answer)
            std::erase_if(row.hits, [](const ShotResult& hit) { return !hit.evidence; });
    }
    const std::shared_ptr<const ShotLookups> lookups = shotLookups(studio);
    return evaluateRow({searchIndex(studio), lookups->positions, lookups->sameMoments, inputs.voices, options},
                       *row.moment, project, std::move(row.hits), answer);
}

} // namespace

MomentCoverage coverageSearch(Studio& studio, const Moment& moment, ProjectID project, const SheetInputs& inputs) {
    // The temporary list lives until the end of this statement, so the pointers the rows hold into
    // it stay valid throughout. One moment in gives one row out, so front() exists.
    return coverageSearches(studio, {moment}, project, inputs).front();
}

std::vector<MomentCoverage> coverageSearches(Studio& studio, const std::vector<Moment>& moments, ProjectID project,
                                             const SheetInputs& inputs) {
    std::vector<RowSearch> rows;
    rows.reserve(moments.size());
    for (const Moment& moment : moments) rows.push_back(rowSearch(studio, moment, project, inputs));

    // Pointers into rows are taken only now that it has stopped growing. Each entry copies the
    // predicates, so relaxing them leaves the row's own query as it was.
    std::vector<std::pair<RowSearch*, std::vector<FilterPredicate>>> searched;
    for (RowSearch& row : rows)
        if (!row.settled) searched.emplace_back(&row, row.query.predicates);
    searchRows(studio, project, inputs.options, searched);
    // A row that found nothing in its part of the day is searched again
    // without it.
    std::vector<std::pair<RowSearch*, std::vector<FilterPredicate>>> relaxed;
    // A row searched without a chapter predicate is not tried again, as the second search would be
    // the same as the first.
    for (auto& [row, predicates] : searched)
        if (row->hits.empty() && std::any_of(predicates.begin(), predicates.end(), isChapter)) {
            std::erase_if(predicates, isChapter);
            relaxed.emplace_back(row, std::move(predicates));
        }
    searchRows(studio, project, inputs.options, relaxed);

    std::vector<MomentCoverage> evaluated;
    evaluated.reserve(rows.size());
    for (RowSearch& row : rows) evaluated.push_back(evaluatedRow(studio, row, project, inputs));
    return evaluated;
}

} // namespace tarnix
