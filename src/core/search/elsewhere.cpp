/*
 * Tells how many shots of other projects match a search made within one project. elsewhere takes
 * the lowest similarity among the project's own first-page shots as its threshold, scores the
 * other projects' vectors with one matrix product, and counts the rows that reach the threshold or
 * hold the query's words, unless they are weak hits. loadElsewhereIndex keeps the matrix in
 * studio.search between queries. Most reasons to answer nothing are checked before the query
 * vector is computed and the matrix loaded.
 */
#include "core/search/elsewhere.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <cblas.h>

#include "core/search/query_parser.h"
#include "core/search/query_vector_commands.h"
#include "core/search/ranking_options.h"
#include "core/search/search_state.h"
#include "core/search/shot_signals.h"
#include "core/studio/studio.h"
#include "domain/base/hashing.h"
#include "domain/base/text.h"
#include "domain/footage/vector_model.h"
#include "domain/numeric/unit_vector.h"
#include "store/annotations.h"
#include "store/index_entries.h"
#include "store/projects.h"
#include "store/shot_text.h"
#include "store/transcripts.h"

namespace tarnix {

// Names only the first project, so it relies on the order elsewhere leaves, most counted first.
// Two projects end in "and 1 other", three in "and 2 others".
std::string Elsewhere::summary() const {
    std::string line = countText(shots) + " more in ";
    if (!projects.empty()) line += projects.front().name;
    if (projects.size() >= 2) {
        const std::size_t others = projects.size() - 1;
        line += " and " + std::to_string(others) + " other" + (others >= 2 ? "s" : "");
    }
    return line;
}

// Given both ends of both lists, std::equal also compares their lengths, so lists of different
// size are simply unequal.
bool Elsewhere::operator==(const Elsewhere& other) const {
    return shots == other.shots &&
           std::equal(projects.begin(), projects.end(), other.projects.begin(), other.projects.end(),
                      [](const ProjectCount& a, const ProjectCount& b) { return a.id == b.id; });
}

std::shared_ptr<const ElsewhereIndex> loadElsewhereIndex(Studio& studio, ProjectID project,
                                                         const std::vector<ProjectID>& others) {
    // One slot, keyed by index generation and current project. The list of others is not part of
    // the key and is read only when the matrix is built anew.
    if (studio.search.elsewhereIndex && studio.search.elsewhereIndex->generation == studio.search.indexGeneration &&
        studio.search.elsewhereIndex->focus == project)
        return studio.search.elsewhereIndex->index;
    std::shared_ptr<const ElsewhereIndex> index = elsewhereIndexOf(shotVectors(*studio.store, others), studio.log);
    studio.search.elsewhereIndex = ElsewhereCache{studio.search.indexGeneration, project, index};
    return index;
}

std::shared_ptr<const ElsewhereIndex> elsewhereIndexOf(const std::vector<ShotVector>& vectors, const Logger& log) {
    auto index = std::make_shared<ElsewhereIndex>();
    for (const ShotVector& vector : vectors) {
        if (vector.shot.rejected) continue;
        // One vector of another length would shift every row after it.
        if (static_cast<std::int64_t>(vector.embedding.size()) != embeddingDimension) {
            log.error(format("skipped a vector of %ld bytes, expected %ld",
                             static_cast<long>(vector.embedding.size() * sizeof(float)),
                             static_cast<long>(embeddingDimension * sizeof(float))));
            continue;
        }
        // The three lists grow together, after both checks, so a row number means the same shot in
        // each. Row i starts at i * embeddingDimension in the matrix.
        index->shots.push_back(vector.shot);
        index->projects.push_back(vector.projectID);
        index->matrix.insert(index->matrix.end(), vector.embedding.begin(), vector.embedding.end());
    }
    return index;
}

namespace {

// Which rows' shots hold the words themselves, found as search finds them:
// in a note, in the text on screen or in a line said during the shot.
std::vector<bool> rowsWithEvidence(StudioStore& store, const ElsewhereIndex& index, const std::string& text) {
    // These searches are given no project, so their hits may lie outside the index; the loop below
    // looks up just the shots that have a row.
    const std::unordered_map<ShotID, AnnotationMatch> notes = searchAnnotations(store, text);
    const std::unordered_map<ShotID, double> written = searchShotText(store, text);
    std::unordered_map<ClipID, std::vector<TimeRange>> said;
    for (const TranscriptHit& hit : searchTranscripts(store, text))
        said[hit.segment.clipID].push_back(hit.segment.range);
    std::vector<bool> evidence(index.shots.size());
    for (std::size_t row = 0; row < index.shots.size(); ++row) {
        const Shot& shot = index.shots[row];
        const auto lines = said.find(shot.clipID);
        // Notes and screen text are matched by shot, speech by clip and then by time. A line said
        // from 4 to 9 marks both a shot ending at 6 and the next one starting there.
        evidence[row] =
            notes.contains(shot.id) || written.contains(shot.id) ||
            (lines != said.end() && std::any_of(lines->second.begin(), lines->second.end(),
                                                [&](const TimeRange& line) { return line.overlaps(shot.range); }));
    }
    return evidence;
}

} // namespace

std::optional<Elsewhere> elsewhere(Studio& studio, std::string_view query, std::optional<ProjectID> project,
                                   const std::vector<ShotResult>& results, std::size_t firstPage) {
    if (!project) return std::nullopt;
    const ParsedQuery parsed = QueryParser::parse(query);
    // Filters and references to a shot have no counterpart in the vector comparison below, so such
    // queries get no answer.
    if (parsed.text.empty() || !parsed.predicates.empty() || parsed.likeShot || parsed.takesShot) return std::nullopt;
    std::vector<ProjectID> others;
    for (const Project& other : projects(*studio.store))
        if (other.id != *project) others.push_back(other.id);
    if (others.empty() || results.empty()) return std::nullopt;

    const std::vector<float> q = queryVector(studio, parsed.text, parsed.negatives, "auto");
    const std::shared_ptr<const ElsewhereIndex> index = loadElsewhereIndex(studio, *project, others);
    if (index->shots.empty()) return std::nullopt;

    std::unordered_set<ShotID> page;
    for (std::size_t i = 0; i < std::min(firstPage, results.size()); ++i) page.insert(results[i].shot.id);
    // The lowest similarity on the page: 0.31, 0.27 and 0.35 give 0.27. It stays empty when no
    // page shot has a stored vector, and 1 then stands in for it below.
    std::optional<float> threshold;
    for (const ShotVector& vector : shotVectors(*studio.store, {*project}))
        if (page.contains(vector.shot.id)) threshold = std::min(threshold.value_or(1.0f), dot(vector.embedding, q));

    const auto width = static_cast<std::size_t>(embeddingDimension);
    // A query vector shorter than a row is multiplied with the row's leading columns only. The row
    // stride passed to cblas_sgemv stays the full width, so each row still starts at its own shot.
    const auto columns = static_cast<int>(std::min(width, q.size()));
    std::vector<float> scores(index->shots.size());
    // With factors 1 and 0 this sets scores[row] to the dot product of that row and q, the same
    // measure the threshold was taken from.
    cblas_sgemv(CblasRowMajor, CblasNoTrans, static_cast<int>(scores.size()), columns, 1.0f, index->matrix.data(),
                static_cast<int>(width), q.data(), 1, 0.0f, scores.data(), 1);
    // Words that reach no picture (a picture tower that knows no words) put
    // every shot at the page's own similarity: a shot counts only as a hit
    // that a search of its own project would not call weak.
    const std::vector<bool> evidence = rowsWithEvidence(*studio.store, *index, parsed.text);
    const float strongMatch = RankingOptions::production().strongMatch;
    std::unordered_map<ProjectID, std::int64_t> counts;
    for (std::size_t row = 0; row < scores.size(); ++row) {
        // The weak test comes first, so reaching the threshold is not enough by itself. When the
        // page's own shots are all poor matches the threshold is low, and this keeps equally poor
        // shots elsewhere from counting.
        if (isWeakHit(evidence[row], scores[row], strongMatch, false)) continue;
        if (evidence[row] || scores[row] >= threshold.value_or(1.0f)) ++counts[index->projects[row]];
    }
    if (counts.empty()) return std::nullopt;

    std::unordered_map<ProjectID, std::string> names;
    for (Project& other : projects(*studio.store)) names[other.id] = std::move(other.name);
    Elsewhere answer;
    for (const auto& [id, count] : counts) {
        answer.shots += count;
        // A counted id without a project in the fresh list gets an empty name from operator[]
        // instead of an error.
        answer.projects.push_back({id, names[id], count});
    }
    // The counts come out of an unordered map in no fixed order. Breaking ties by id, which is
    // unique here, makes the result the same each time, as operator== and summary depend on the
    // order.
    std::sort(answer.projects.begin(), answer.projects.end(),
              [](const Elsewhere::ProjectCount& a, const Elsewhere::ProjectCount& b) {
                  return a.shots != b.shots ? a.shots > b.shots : a.id.raw > b.id.raw;
              });
    return answer;
}

} // namespace tarnix

// Mixes in just what operator== compares: the total, the number of projects and their ids in
// order. Adding names or per-project counts would let equal values hash differently and break
// lookups in hashed containers.
std::size_t std::hash<tarnix::Elsewhere>::operator()(const tarnix::Elsewhere& elsewhere) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(elsewhere.shots);
    tarnix::hashCombine(seed, std::hash<std::size_t>{}(elsewhere.projects.size()));
    for (const auto& project : elsewhere.projects) tarnix::hashCombine(seed, std::hash<std::int64_t>{}(project.id.raw));
    return seed;
}
