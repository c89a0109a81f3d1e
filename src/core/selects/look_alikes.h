#pragma once

#include <cstddef>
#include <vector>

#include "core/coverage/shot_grouping.h"
#include "core/search/search_index.h"
#include "domain/coverage/best_of_day.h"
#include "domain/coverage/moment.h"
#include "domain/editorial/take_ranking.h"

namespace tarnix {

class Studio;

// What the take ranking knows of the entry at `position`: its measured
// sharpness, shake, exposure and face size, its recording time and length.
TakeTraits takeTraits(const SearchIndex& index, std::size_t position);

// The positions folded into set-ups of near-identical takes, in the order
// the set-ups were opened by recording time, each best take first. A take
// joins the latest set-up within the take window whose opening shot it
// looks like, else opens its own.
std::vector<std::vector<std::size_t>> setups(const SearchIndex& index, const std::vector<std::size_t>& positions);

// The group as the look-alikes view shows it: one hit per set-up in
// recording order, the best take of the set-up holding its most typical
// shot, and the takes that are not the best of theirs.
LookAlikeGroup lookAlikeGroup(const SearchIndex& index, const Moment& moment, const FoundGroup& group);

// The timed step "found_groups": the project's found groups as look-alike
// groups. Throws when the groups cannot be loaded.
std::vector<LookAlikeGroup> foundGroups(Studio& studio, ProjectID project);

// The explore command "look_alikes": foundGroups, largest group first.
std::vector<LookAlikeGroup> lookAlikes(Studio& studio, ProjectID project);

} // namespace tarnix
