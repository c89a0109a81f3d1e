#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/search/search_index.h"
#include "domain/coverage/best_of_day.h"

namespace tarnix {

class Studio;

// Whether the entry may be shown as one of the project's best: a video shot
// of the project, neither rejected nor suggested for rejecting, of a clip
// not excluded, inside a part of the day, and no slate or card.
bool isBestCandidate(const SearchIndex& index, std::size_t position, ProjectID project);

// The positions by the key of their part of the day, in the order given.
// Every position must lie in a part.
std::map<std::string, std::vector<std::size_t>> entriesByPart(const SearchIndex& index,
                                                              const std::vector<std::size_t>& positions);

// The picks of each of the project's parts of the day that has any, in the
// parts' order: one candidate per set-up of takes, scored by `scores` (the
// index's appeal scores, in entry order), at most `count` (at least 1) a
// part, each hit carrying its reasons, first value words and camera.
std::vector<BestPart> bestParts(const SearchIndex& index, ProjectID project, std::int64_t count,
                                const BestOfDay::Weights& weights, const std::vector<SearchIndex::ShotScore>& scores);

// The explore command "best_of_day": bestParts over the studio's index,
// scored against the appealing and unappealing prompts. Throws when the
// index cannot be loaded or the prompts cannot be embedded.
std::vector<BestPart> bestOfDay(Studio& studio, ProjectID project, std::int64_t count,
                                const BestOfDay::Weights& weights);

} // namespace tarnix
