#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/coverage/coverage_options.h"
#include "core/coverage/same_moment_shots.h"
#include "core/people/speakers_commands.h"
#include "core/search/search_index.h"
#include "domain/base/id.h"
#include "domain/coverage/moment.h"
#include "domain/coverage/moment_coverage.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/shot_result.h"
#include "domain/time/clip_sync.h"
#include "store/labels.h"

namespace tarnix {

class Studio;

// What a moment's row searches for: its query as written (widened by the
// prompts of the labels it names when it has no words of its own), the
// predicates that keep the search to the project and the moment's part of
// the day, and whether it names people or labels.
struct MomentQuery {
    std::string text;
    std::vector<FilterPredicate> predicates;
    bool asksForPeopleOrLabels = false;
};
MomentQuery parseMomentQuery(const SearchIndex& index, const Moment& moment, ProjectID project,
                             const ActiveLabels& labels);

// What every row of one sheet shares.
struct SheetInputs {
    ActiveLabels labels;
    ProjectVoices voices;
    std::unordered_map<std::string, std::string> peopleNames; // by person key
    CoverageOptions options;
};

// Where each shot's entry sits in the index and how the index's shots line
// up across synced cameras: made once per state of the index and the sync
// rows, not once per hit.
struct ShotLookups {
    ShotLookups(const SearchIndex& index, std::unordered_map<ClipID, ClipSync> syncs, std::int64_t indexChanges);

    std::int64_t indexChanges = 0;
    std::size_t indexSize = 0;
    std::unordered_map<ClipID, ClipSync> syncs;
    std::unordered_map<ShotID, std::size_t> positions;
    SameMoments sameMoments;
};
// The studio's lookups, made again when its index or sync rows changed.
std::shared_ptr<const ShotLookups> shotLookups(Studio& studio);

// The results scoring at least the cut and within the band of the best,
// and those with evidence for the words whatever they score.
std::vector<ShotResult> scoreCut(std::vector<ShotResult> results, float cut, float band);

// The people the moment asks to hear whom the project never heard, by the
// names they are shown under; none when nobody was heard at all.
std::vector<std::string> unheardNames(const Moment& moment, const std::set<std::string>& heard,
                                      const std::unordered_map<std::string, std::string>& peopleNames);

// False for a shot the index suggests rejecting, and for a card when cards
// are left out; a shot no longer in the index counts.
bool isUsableHit(const SearchIndex& index, const ShotResult& hit,
                 const std::unordered_map<ShotID, std::size_t>& positions, const CoverageOptions& options);

// A moment's row: settled as missing without a search when it asks for
// people never heard, else searched (the timed step "coverage_search",
// again without its part of the day when that leaves nothing), cut to the
// hits close to the best (and those found by the words themselves), judged
// on whether their pictures answer its words (a hit the words found always
// does), and evaluated. Throws the errors of index loading and of the
// search.
MomentCoverage coverageSearch(Studio& studio, const Moment& moment, ProjectID project, const SheetInputs& inputs);
// The rows of several moments, in their order, each the row coverageSearch
// makes of it: their searches run together (one timed step for the first
// searches, one for the searches again without their part of the day), so
// that the index's rows are read once a step rather than once a moment.
std::vector<MomentCoverage> coverageSearches(Studio& studio, const std::vector<Moment>& moments, ProjectID project,
                                             const SheetInputs& inputs);

} // namespace tarnix
