#pragma once

#include <cstddef>
#include <optional>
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
#include "domain/search/shot_result.h"

namespace tarnix {

// What the rows of a sheet read besides their hits. The index, the entry
// positions and the same-moment layout must come from one state of the
// index.
struct RowContext {
    const SearchIndex& index;
    const std::unordered_map<ShotID, std::size_t>& positions;
    const SameMoments& sameMoments;
    const ProjectVoices& voices;
    const CoverageOptions& options;
};

// Whether the index found the part of the day in the project's footage.
bool projectHasChapter(const SearchIndex& index, ProjectID project, const std::string& key);

// The row a moment's usable hits make, in the order given: counted with
// their folded takes and the other cameras of each hit's moment, reordered
// one hit a speaker first when the moment wants every speaker, picked up to
// the policy's limit with in and out points and why lines, filed under a
// part of the day and marked.
MomentCoverage evaluateRow(const RowContext& context, const Moment& moment, ProjectID project,
                           std::vector<ShotResult> hits, std::optional<float> answer);

} // namespace tarnix
