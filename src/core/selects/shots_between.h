#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/search/search_index.h"
#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/search/shot_result.h"

namespace tarnix {

class Studio;

// The hit of the index's entry at `position`, hit at its keyframe, labelled
// with its value words and carrying `takes` (positions of the same index)
// as hits of their own. The explore views build every hit through it.
ShotResult entryResult(const SearchIndex& index, std::size_t position, std::vector<std::string> why,
                       const std::vector<std::size_t>& takes, float score);

// The positions of the project's usable shots whose recorded stretch meets
// the window between the two moments (in either order; touching an edge is
// enough), on the lane `camera` names exactly or on all: earliest first,
// one file imported twice listed once.
std::vector<std::size_t> positionsBetween(const SearchIndex& index, ProjectID project, Date from, Date to,
                                          const std::optional<std::string>& camera);

// The explore command "shots_between": the hits of positionsBetween after
// loading the project into the index, whose error it passes on.
std::vector<ShotResult> shotsBetween(Studio& studio, ProjectID project, Date from, Date to,
                                     const std::optional<std::string>& camera);

// The hit of one shot: from the index when it holds the shot, else bare
// from the store; nothing when the shot or its clip is gone. Not a command.
std::optional<ShotResult> shotResult(Studio& studio, ShotID shot);

} // namespace tarnix
