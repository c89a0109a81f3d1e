#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/search/facets.h"
#include "core/search/ranking_options.h"
#include "core/search/search_index.h"
#include "core/search/value_words.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/parsed_query.h"
#include "domain/search/search_response.h"
#include "store/annotations.h"
#include "store/transcripts.h"

namespace tarnix {

// Everything one ranking run reads. The search pipeline fills it on the main
// thread; the ranking engine only reads it.
struct RankInputs {
    std::shared_ptr<const SearchIndex> index;
    ParsedQuery parsed; // with the command's filters after the text's
    std::vector<FilterPredicate> predicates; // the parsed ones with the defaults added
    RankingOptions options;
    std::int64_t limit = 0;
    std::int64_t beyond = 0; // results wanted past the page
    std::optional<std::vector<float>> q; // absent: browse, nothing is scored
    std::vector<std::vector<float>> decomposed; // one vector per concept
    std::vector<float> rerankQuery; // empty: no re-ranking
    std::optional<std::vector<float>> sentenceVector;
    SearchFeedback feedback;
    std::unordered_map<ShotID, AnnotationMatch> annotated;
    // Lower is preferred. Every clip that shares its media file with another
    // clip of the index has an entry; a clip without one is never folded.
    std::unordered_map<ClipID, std::int64_t> duplicatePreference;
    std::optional<std::vector<Facet>> facets; // counted earlier for the same filters
    std::unordered_map<ShotID, double> ocr; // rank; lower is better
    std::vector<TranscriptHit> said;
    std::unordered_map<ClipID, std::vector<double>> seen; // when the named people's faces show
    // The index's value words, kept by the studio between searches; absent:
    // the run works them out.
    std::shared_ptr<const ValueWords> words;
    // The predicates' masks over the index, one per predicate, kept by the
    // studio between searches; empty: the run works them out.
    PredicateMasks masks;
};

// Element by element over the shorter of the two.
std::vector<float> vectorSum(const std::vector<float>& a, const std::vector<float>& b);

} // namespace tarnix
